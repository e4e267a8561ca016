
/*
 * Defines the live settings, which begin at the member defaults, the dialog's working copy and the
 * INI path.
 */
#include "settings/commons.h"

TSettings Settings;
TSettings WorkSettings;
std::string IniFileName;
