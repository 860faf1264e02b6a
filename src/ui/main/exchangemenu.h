// The profile menu's export and import entries: what the main window does
// around the exports and imports of profiles (.bkm) and key configurations
// (.kyg), asked through CQtExchangeUi, and what it shows afterwards.
#pragma once

class CMorvakDlg;

// Items 3 to 6 of the profile menu. Each pauses the preview of the page while
// its dialogs are open. An imported profile becomes the selected one; an
// imported key configuration (only with the mouse page shown) is shown at once.
void ExportCurrentProfile(CMorvakDlg* owner);
void ImportProfile(CMorvakDlg* owner);
void ExportKeyConfig(CMorvakDlg* owner);
void ImportKeyConfig(CMorvakDlg* owner);
