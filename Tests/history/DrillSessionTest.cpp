#include "history/DrillSession.h"

#include "HistoryFixture.h"
#include "audio/LockedSynth.h"
#include "detection/DetectedNote.h"
#include "theory/Notes.h"
#include "training/TrainingEngine.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace history;
using namespace historyfixture;
using namespace std::chrono_literals;

using training::DrillStep;

// A drill on a real engine whose clock the test moves, recorded by a session whose wall clock
// reads noon, into a real history file. Every step the engine raises goes to the session, with
// the string the test's prompt names.
class DrillSessionTest : public HistoryTest {
protected:
    DrillSessionTest()
    {
        engine.setClock([this] { return now; });
        engine.stepped = [this](const DrillStep& step) { session.record(step, namedString); };
    }

    // The low E string's E2 to G2.
    void start(std::int32_t notes)
    {
        training::TrainingConfig config;
        config.playReferenceNote = false;
        config.selection.strings = {false, false, false, false, false, true};
        config.selection.fretFrom = 0;
        config.selection.fretTo = 3;
        config.detector = detection::DetectorKind::Fast;
        config.notesPerSession = notes;
        const DrillStep first = engine.start(config);
        session.begin(engine, first, "the selection");
        engine.tick(); // listening from here on
    }

    static detection::DetectedNote heard(int midi)
    {
        detection::DetectedNote note;
        note.midi = midi;
        return note;
    }
    detection::DetectedNote target() const { return heard(engine.targetNote()); }
    detection::DetectedNote notTarget() const { return heard(engine.targetNote() == 40 ? 41 : 40); }

    std::vector<std::vector<std::string>> targets()
    {
        return rows(file, "SELECT midi_note, string_index, shown_at_ms - " + noon_ms + ", found_at_ms - " +
                              noon_ms + ", first_try, wrong_names, printf('%.3f', response_s) FROM targets "
                              "ORDER BY id");
    }

    const std::string noon_ms = std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                   kNoon.time_since_epoch())
                                                   .count());
    PracticeHistory practice{file};
    DrillSession session{&practice, [] { return kNoon; }};
    audio::LockedSynth noSynth;
    training::TrainingEngine engine{noSynth, 44100.0, detection::DetectionConfig{}};
    training::TrainingEngine::Clock::time_point now = training::TrainingEngine::Clock::time_point() + 1000s;
    std::int32_t namedString = 5;
};

// A row's times are the engine's, set on the date the drill began: shown to found counts the
// pause, the response leaves it out, as the engine timed them.
TEST_F(DrillSessionTest, EachFoundTargetIsWrittenWithTheEnginesTimes)
{
    start(2);
    const int first = engine.targetNote();
    const int wrong = notTarget().midi;
    now += 2s;
    engine.judge(notTarget());
    now += 1s;
    engine.togglePause();
    now += 10s;
    engine.togglePause();
    now += 1s;
    engine.judge(target());
    EXPECT_EQ(targets().size(), 1u) << "written when found";

    now += 500ms;
    engine.tick(); // shows the second target
    engine.tick();
    const int second = engine.targetNote();
    namedString = -1;
    now += 1500ms;
    engine.judge(target());

    EXPECT_EQ(targets(), (std::vector<std::vector<std::string>>{
                             {std::to_string(first), "5", "0", "14000", "0", theory::midiNoteName(wrong), "4.000"},
                             {std::to_string(second), "NULL", "14500", "16000", "1", "", "1.500"}}));
    EXPECT_EQ(rows(file, "SELECT started_at_ms - " + noon_ms + ", mode, selection, notes_per_session, detector, "
                         "first_try_correct, answered, printf('%.3f', session_s) FROM drills"),
              (std::vector<std::vector<std::string>>{
                  {"0", "fretboard", "the selection", "2", "fast", "1", "2", "6.000"}}));
}

// A drill left before its end keeps its found targets and no results; the next drill is a row of
// its own, and a step that finds nothing writes nothing.
TEST_F(DrillSessionTest, ADrillLeftUnfinishedKeepsItsTargetsAndNoResults)
{
    start(3);
    now += 1s;
    engine.judge(target());
    engine.tick();
    engine.tick();
    engine.judge(notTarget());
    engine.stop();
    start(1);
    now += 1s;
    engine.judge(target());

    EXPECT_EQ(rows(file, "SELECT d.id, count(t.id), d.answered FROM drills AS d LEFT JOIN targets AS t "
                         "ON t.drill_id = d.id GROUP BY d.id ORDER BY d.id"),
              (std::vector<std::vector<std::string>>{{"1", "1", "NULL"}, {"2", "1", "1"}}));
}

// Without a history, or with one that cannot be opened, the drill runs on and nothing is kept.
TEST_F(DrillSessionTest, WithoutAUsableHistoryTheDrillRunsOn)
{
    PracticeHistory unusable(folder / "missing" / "history.sqlite3");
    ASSERT_FALSE(unusable.usable());
    for (PracticeHistory* none : {static_cast<PracticeHistory*>(nullptr), &unusable}) {
        DrillSession quiet(none);
        engine.stepped = [&](const DrillStep& step) { quiet.record(step, -1); };
        training::TrainingConfig config;
        config.selection.strings = {false, false, false, false, false, true};
        config.selection.fretTo = 0;
        config.notesPerSession = 1;
        config.playReferenceNote = false;
        quiet.begin(engine, engine.start(config), "");
        engine.tick();
        EXPECT_TRUE(engine.judge(target()).finished);
    }
    EXPECT_FALSE(fs::exists(folder / "missing"));
}

} // namespace
