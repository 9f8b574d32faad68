#pragma once

#include <filesystem>
#include <functional>
#include <string>

typedef struct _GtkNativeDialog GtkNativeDialog;
typedef struct _GtkFileChooserNative GtkFileChooserNative;
typedef struct _GtkWindow GtkWindow;

namespace platform {

// GTK's file chooser, asking where to save one file, modal over the window. The answer comes
// from the main loop: the chosen path, or an empty one when the user cancelled. One question at
// a time: a second one while the first is open is answered at once as cancelled. Main thread only.
class SaveFileDialog {
public:
    using Chosen = std::function<void(const std::filesystem::path&)>;

    SaveFileDialog() = default;
    // An open dialog is closed without an answer.
    ~SaveFileDialog();
    SaveFileDialog(const SaveFileDialog&) = delete;
    SaveFileDialog& operator=(const SaveFileDialog&) = delete;

    void ask(GtkWindow* parent, const std::string& title, const std::string& suggestedName, Chosen chosen);
    // Closes an open dialog without an answer (before its window goes).
    void close();

private:
    static void onResponse(GtkNativeDialog* dialog, int response, void* self);

    GtkFileChooserNative* dialog_ = nullptr;
    Chosen chosen_;
};

} // namespace platform
