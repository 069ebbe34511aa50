#pragma once
#include <QString>

// The folder a join works in: tools, scripts and decoded pictures. It is never the base folder
// itself (which may be the user's home or a shared /tmp) but a private folder inside it.
namespace WorkFolder {

// TEMP when it names an existing folder by an absolute path, else TMPDIR likewise, else /tmp.
QString Base();

// {base}/tessaline-{uid}: the usual work folder.
QString PathIn(const QString &base);

struct Prepared
{
    QString path;
    QString error;  // empty when the folder is fit for a job; otherwise names the folder and the fault
    // Set when the usual folder is not ours and a private one is used instead: says which and
    // why, for the caller to tell the user.
    QString note;
    bool ok() const { return error.isEmpty(); }
};

// Creates the work folder (mode 0700) when it is missing and checks it: a real folder, not a
// link, owned by this user, on a file system that lets programs run; a looser mode is set back
// to 0700. When the usual folder is not ours (another user made it, a link, not a folder),
// $XDG_RUNTIME_DIR/tessaline is used if that is private, else a tessaline-{uid}-XXXXXX of ours
// in the base (an earlier one is reused), with the same checks. Run before every job.
Prepared Prepare();
Prepared PrepareIn(const QString &base);

// A folder inside the work folder with the same checks (created 0700 when missing): empty when
// it is fit, else why it is not.
QString PrepareSubfolder(const QString &path);

}  // namespace WorkFolder
