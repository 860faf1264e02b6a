// The program's open and save dialogs and its folder picker (CFileDialog),
// and where they start: in the folder last used for the same kind of file
// during this run, else in the user's home; never in the program's working
// directory, which is wherever it was started from. What was last used is
// kept in memory only.
//
// A dialog never reads a file's contents: the kernel's files block a reader
// (the kernel's log waits for its next line), and so would a file on a dead
// network mount, which would hang the window thread. Qt's own dialog guesses
// each file's type from its first bytes; ours tells types by name alone,
// naming the program's own kinds (profile, key settings, macro and recoil
// macro files) in the language of its texts and any other type in the
// language chosen (qtlang.h).
// Nor does a dialog open in, or remember, a folder of the system's virtual
// file systems (virtualfs.h): not from the folders kept here, not from the
// folder a caller gives, and not from what Qt keeps of its dialogs between
// runs (QtProject.conf: the last folder, the recent places, the side bar),
// which a dialog reads as it is made and writes as it goes. UI thread.
#pragma once
#include <QFileDialog>
#include <QString>

namespace filedialogdir {

// A kind is the files' extension with its dot (".bkm", ".wav"), or kFolders
// for the folder picker.
inline constexpr const char* kFolders = "/";

// The folder a dialog for `kind` starts in: the one last used for it while
// it still exists and is no virtual file system's, else the user's home.
QString StartFolder(const char* kind);

// `chosen` was picked in a dialog for `kind`: a file, whose folder is kept,
// or with kFolders a folder, which is kept itself; never a folder of a
// virtual file system.
void Remember(const char* kind, const QString& chosen);

// Whether a dialog may open in or keep `path`: not in a virtual file system.
bool MayShow(const QString& path);

// Forgets every folder kept (tests).
void ForgetAll();

}  // namespace filedialogdir

// Qt's file dialog (its own widgets on every desktop, so that the rules
// above hold everywhere) for files of `kind` (filedialogdir), owned by
// `owner`, showing `filter`. It starts in `folder` when given and allowed,
// else in filedialogdir::StartFolder(kind).
class CFileDialog : public QFileDialog {
 public:
  CFileDialog(QWidget* owner, const char* kind, const QString& filter = {}, const QString& folder = {});
  // Leaves Qt nothing of a virtual file system to keep.
  ~CFileDialog() override;

  // Runs the dialog; the first path chosen, whose folder is remembered for
  // the dialog's kind, or empty when cancelled.
  QString Choose();

 private:
  const char* m_kind;
};
