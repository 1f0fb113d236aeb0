/*
 * Gives the shared variables their storage by expanding one list, and expands it again in
 * resetState so that definition and reset use the same initial values.
 */
#include "app/general.h"

#include "platform/framework/Appearance.h"

#include "platform/framework/Dictionary.h"
#include "platform/framework/Picture.h"

namespace general {

#define CANTAVO_GENERAL_DEFINE(type, name, ...) type name = initial::name();
CANTAVO_GENERAL_STATE(CANTAVO_GENERAL_DEFINE)
#undef CANTAVO_GENERAL_DEFINE

bool& boolIsDarkMode = fw::gAppearance.dark;
int64_t& intActiveTheme = fw::gAppearance.theme;
int64_t& intFocus = fw::gAppearance.focus;
bool& boolThemeSet = fw::gAppearance.themeSet;

// Assigning a fresh Appearance also resets the four references above, which name its fields.
void resetState() {
#define CANTAVO_GENERAL_RESET(type, name, ...) name = initial::name();
  CANTAVO_GENERAL_STATE(CANTAVO_GENERAL_RESET)
#undef CANTAVO_GENERAL_RESET
  fw::gAppearance = fw::Appearance{};
}

}  // namespace general
