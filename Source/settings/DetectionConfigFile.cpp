/*
 * Reads detection.ini over the built-in defaults and collects a message for each value it refuses.
 * The typed readers share one pattern: a missing key is passed over, and a field is assigned only
 * once its value has parsed and lies within its bounds, so one bad key does not disturb the
 * others. Values quoted in messages go through shown, which makes them short and valid UTF-8.
 * Choosing between the user's file and the program's is a separate step, done before the path is
 * handed to readDetectionFile.
 */
#include "settings/DetectionConfigFile.h"

#include "files/IniFile.h"
#include "files/NumberText.h"
#include "platform/Paths.h"

#include <cmath>
#include <limits>
#include <string_view>
#include <utility>
#include <variant>

namespace settings {

namespace {

// A value quoted back to the user is cut short and made valid UTF-8, so that a huge or binary
// value in the file still gives a readable message.
constexpr std::size_t shownCharacters = 60;

// The length of the valid UTF-8 sequence at the start of text, or 0 when it is not one.
std::size_t sequenceLength(std::string_view text)
{
    // char may be signed, and then bytes from 0x80 up would be negative and fail the comparisons
    // below. The text must not be empty, as its first byte is read unconditionally.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    // Bytes 0x80 to 0xBF only continue a sequence, 0xC0 and 0xC1 could only start overlong forms,
    // and those above 0xF4 would exceed U+10FFFF, so all of them give 0.
    const std::size_t length = lead < 0x80                    ? 1
                               : lead >= 0xC2 && lead <= 0xDF ? 2
                               : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                              : 0;
    // Has to come before the loop, which would otherwise read past the end when the text stops in
    // the middle of a sequence.
    if (length == 0 || length > text.size()) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        // A continuation byte has the form 10xxxxxx.
        if ((byte(i) & 0xC0) != 0x80) {
            return 0;
        }
    }
    // Overlong forms, surrogates and code points above U+10FFFF.
    if ((lead == 0xE0 && byte(1) < 0xA0) || (lead == 0xED && byte(1) > 0x9F) ||
        (lead == 0xF0 && byte(1) < 0x90) || (lead == 0xF4 && byte(1) > 0x8F)) {
        return 0;
    }
    return length;
}

std::string shown(std::string_view value)
{
    std::string text;
    for (std::size_t count = 0; !value.empty(); ++count) {
        // Characters are counted, not bytes, so the cut never splits a sequence. The test runs
        // only while input remains: 60 characters are shown whole, and 61 become 60 and an
        // ellipsis.
        if (count == shownCharacters) {
            return text + "\u2026";
        }
        const std::size_t length = sequenceLength(value);
        // An invalid byte is replaced alone and reading resumes at the next one, so the bytes FF
        // 41 show as a replacement character followed by "A".
        text += length == 0 ? "\uFFFD" : value.substr(0, length);
        value.remove_prefix(length == 0 ? 1 : length);
    }
    return text;
}

void notANumber(std::string_view path, std::string_view value, std::vector<std::string>& warnings)
{
    warnings.push_back(std::string(path) + " = \"" + shown(value) +
                       "\" is not a valid number, using the default");
}

void outOfRange(std::string_view path, std::string_view value, const std::string& lowest,
                const std::string& highest, std::vector<std::string>& warnings)
{
    warnings.push_back(std::string(path) + " = " + shown(value) + " is out of range [" + lowest + ", " +
                       highest + "], using the default");
}

// Leaves field alone unless the text is a whole number from lowest to highest, both included. A
// missing key is silent, and any other refusal adds one warning.
template <typename Integer>
void readInteger(const files::IniFile& ini, std::string_view path, Integer lowest, Integer highest,
                 Integer& field, std::vector<std::string>& warnings)
{
    const auto text = ini.get(path);
    if (!text) {
        return;
    }
    const auto value = files::parseInteger(*text);
    // A number that does not fit Integer counts as invalid, not as out of range. For an unsigned
    // field -1 therefore gets the first message, while 2000 against a highest of 1024 gets the
    // second.
    if (!value || !std::in_range<Integer>(*value)) {
        notANumber(path, *text, warnings);
    } else if (std::cmp_less(*value, lowest) || std::cmp_greater(*value, highest)) {
        outOfRange(path, *text, std::to_string(lowest), std::to_string(highest), warnings);
    } else {
        // Cannot lose anything, as the value was found to fit Integer above.
        field = static_cast<Integer>(*value);
    }
}

// Beyond the float range a value becomes an infinity, as the hardware conversion would make it.
float toFloat(double value)
{
    constexpr double largest = std::numeric_limits<float>::max();
    // Converting a double beyond the float range is undefined in C++, so such values are kept from
    // the cast. NaN needs its own test, since it fails every comparison and would otherwise end up
    // as minus infinity.
    if (std::isnan(value) || std::abs(value) <= largest) {
        return static_cast<float>(value);
    }
    return value > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
}

void readFloat(const files::IniFile& ini, std::string_view path, double lowest, double highest, float& field,
               std::vector<std::string>& warnings)
{
    const auto text = ini.get(path);
    if (!text) {
        return;
    }
    const auto number = files::parseDouble(*text);
    if (!number) {
        notANumber(path, *text, warnings);
        return;
    }
    // Compared as floats, so that a bound written in the file is itself accepted; NaN is not.
    const float value = toFloat(*number);
    // Written as a negation so that NaN, for which both comparisons are false, ends in the
    // warning. The bounds need the cast too: 0.0001 as a float is slightly below 0.0001 as a
    // double, so an uncast bound would refuse its own value.
    if (!(value >= static_cast<float>(lowest) && value <= static_cast<float>(highest))) {
        outOfRange(path, *text, files::formatNumber(lowest), files::formatNumber(highest), warnings);
    } else {
        field = value;
    }
}

// The fast detector's keys, each checked as the other keys are.
void readFastDetection(const files::IniFile& ini, detection::FastDetectionTuning& tuning,
                       std::vector<std::string>& warnings)
{
    // The names, bounds and target fields come from the table, so a further float or int key there
    // is read without a change here.
    for (const detection::FastDetectionKey& key : detection::kFastDetectionKeys) {
        const std::string path = "/FastDetection/" + std::string(key.name);
        // real points to the pointer to member held in the variant, hence the two stars when it is
        // applied to tuning.
        if (const auto* real = std::get_if<float detection::FastDetectionTuning::*>(&key.field)) {
            readFloat(ini, path, key.lowest, key.highest, tuning.**real, warnings);
        } else {
            // std::get throws if the variant holds something else, so a third field type would
            // need a branch of its own.
            const auto whole = std::get<int detection::FastDetectionTuning::*>(key.field);
            readInteger<int>(ini, path, static_cast<int>(key.lowest), static_cast<int>(key.highest),
                             tuning.*whole, warnings);
        }
    }
}

} // namespace

std::filesystem::path userDetectionConfigPath()
{
    return platform::settingsFolder() / "detection.ini";
}

std::filesystem::path activeDetectionConfigPath(const std::filesystem::path& programFolder)
{
    const auto user = userDetectionConfigPath();
    std::error_code error;
    // symlink_status does not follow links, so a link at the user's path counts as present even
    // when its target is gone.
    const auto status = std::filesystem::symlink_status(user, error);
    return std::filesystem::exists(status) ? user : programFolder / "detection.ini";
}

DetectionFile readDetectionFile(const std::filesystem::path& path, std::vector<std::string>& warnings)
{
    DetectionFile file;
    std::error_code error;
    // Only a definite absence is silent. When the check itself fails, for instance for lack of
    // permission, error is set and the load below is tried.
    if (!std::filesystem::exists(path, error) && !error) {
        return file;
    }
    files::IniFile ini;
    if (!ini.load(path)) {
        warnings.push_back("The file could not be read, using the defaults");
        return file;
    }
    detection::DetectionConfig& config = file.detection;
    // The lower bound of 1 keeps a zero denominator from being taken from the file.
    readInteger<std::uint32_t>(ini, "/OnsetDetection/OverlapDenominator", 1, 1024, config.overlapDenominator,
                               warnings);
    readFloat(ini, "/OnsetDetection/AmplitudeAcceptanceThreshold", 1e-9, 1,
              config.amplitudeAcceptanceThreshold, warnings);
    readInteger<std::uint64_t>(ini, "/OnsetDetection/SmoothingWindowSize", 1, 100, config.smoothingWindowSize,
                               warnings);
    readFloat(ini, "/OnsetDetection/AdaptiveThresholdOffset", 0, 1000, config.adaptiveThresholdOffset,
              warnings);
    readFloat(ini, "/OnsetDetection/PastMklMeanUpdateRate", 0.0001, 1, config.pastMklMeanUpdateRate,
              warnings);
    readInteger<std::uint64_t>(ini, "/OnsetDetection/SamplesToSkipAfterOnset", 0, 65536,
                               config.samplesToSkipAfterOnset, warnings);
    readFloat(ini, "/NoteDetection/NoteToNoiseRatioThreshold", 0, 1, config.noteToNoiseRatioThreshold,
              warnings);
    // Stored in file itself, not in config, because it sets the length of a drill and not the
    // detection.
    readInteger<std::int32_t>(ini, "/Session/NotesPerSession", 1, 1000, file.notesPerSession, warnings);
    readFastDetection(ini, config.fast, warnings);
    return file;
}

} // namespace settings
