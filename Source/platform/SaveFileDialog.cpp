#include "platform/SaveFileDialog.h"

#include <gtk/gtk.h>

namespace platform {

SaveFileDialog::~SaveFileDialog()
{
    close();
}

void SaveFileDialog::ask(GtkWindow* parent, const std::string& title, const std::string& suggestedName,
                         Chosen chosen)
{
    if (dialog_ != nullptr) {
        chosen({});
        return;
    }
    dialog_ =
        gtk_file_chooser_native_new(title.c_str(), parent, GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel");
    chosen_ = std::move(chosen);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog_), TRUE);
    // The user's documents, else home: not whatever folder the program was started in.
    const char* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
    GFile* folder = g_file_new_for_path(documents != nullptr ? documents : g_get_home_dir());
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog_), folder, nullptr);
    g_object_unref(folder);
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog_), suggestedName.c_str());
    g_signal_connect(dialog_, "response", G_CALLBACK(onResponse), this);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog_));
}

void SaveFileDialog::close()
{
    if (dialog_ == nullptr) {
        return;
    }
    // Disconnected first: hiding an open dialog must not answer for the user.
    g_signal_handlers_disconnect_by_data(dialog_, this);
    gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(dialog_));
    g_object_unref(dialog_);
    dialog_ = nullptr;
    chosen_ = nullptr;
}

void SaveFileDialog::onResponse(GtkNativeDialog* dialog, int response, void* self)
{
    auto& owner = *static_cast<SaveFileDialog*>(self);
    std::filesystem::path path;
    if (response == GTK_RESPONSE_ACCEPT) {
        if (GFile* file = gtk_file_chooser_get_file(GTK_FILE_CHOOSER(dialog))) {
            // Null for a place that is no local file (a network share GIO cannot map): as cancelled.
            if (char* local = g_file_get_path(file)) {
                path = local;
                g_free(local);
            }
            g_object_unref(file);
        }
    }
    // The answer may ask again, so the dialog is gone before it runs.
    Chosen chosen = std::move(owner.chosen_);
    owner.close();
    if (chosen) {
        chosen(path);
    }
}

} // namespace platform
