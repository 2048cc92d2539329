/*
 * Opens dialog template 100 and centres it during initialisation.
 */
#include "app/ABOUT_DLG.h"

ABOUT_DLG::ABOUT_DLG() : CDialog(100) {}

BOOL ABOUT_DLG::OnInitDialog() {
    CDialog::OnInitDialog();
    CenterWindow();
    return TRUE;
}
