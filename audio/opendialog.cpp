#include "audio/opendialog.h"

#include "audio/filterlist.h"
#include "platform/dialogs/filechooser.h"

TOpenDialog OpenDialog;

// The chooser always asks for one existing file and has no read-only box, which
// is what the player's options ask for. Owner is not handed on: the chooser is
// modal to the whole program and stays above its window.
bool TOpenDialog::Execute() {
    dialogs::OpenFileRequest request;
    request.Title = Title;
    request.Filters = ParseFilterList(Filter);
    request.Folder = InitialDir.empty() ? "." : InitialDir;
    request.FileName = FileName;
    return dialogs::ChooseFileToOpen(request, FileName);
}
