/*
 * Defines the program's main function through the wxWidgets entry-point macro.
 */
#include "core/TavrolinApp.h"

wxIMPLEMENT_WXWIN_MAIN;
