// Colours that do not follow the theme: the brand's own surfaces (splash, sign-in panel, brand
// mark), the toast, the scrims, and the few colours that one place alone uses. Every colour the
// code paints outside the theme's tokens is named here.
#pragma once

#include <QColor>

namespace tovalia::fixed {

// The brand family.
inline constexpr QRgb kBrandInk = 0xFF10221A;       // deep green surface: splash, sidebar, light toast
inline constexpr QRgb kBrandAccent = 0xFF3DD68C;    // bright green accent
inline constexpr QRgb kBrandGreen = 0xFF0E7A4D;     // the mark's green
inline constexpr QRgb kBrandMutedText = 0xFF9DB3A7; // secondary text on the ink
inline constexpr QRgb kBrandPaleText = 0xFFB9C7BF;  // body text on the ink
inline constexpr QRgb kLineGreen = 0xFF06C755;      // LINE's own green (chat bubbles)
inline constexpr QRgb kNearBlack = 0xFF1A1F1C;      // text on white chat bubbles

// The sign-in brand panel's gradient, top to bottom (the middle is kBrandInk).
inline constexpr QRgb kSignInPanelTop = 0xFF173D2E;
inline constexpr QRgb kSignInPanelBottom = 0xFF09150F;

// The brand mark: its tile gradient and the back bubble.
inline constexpr QRgb kMarkGradientTop = 0xFF1BB777;
inline constexpr QRgb kMarkGradientBottom = 0xFF06583A;
inline constexpr QRgb kMarkBackBubble = 0xFFBFEFD5;
inline constexpr QRgb kMarkShadow = 0x4D0E7A4D;

// Scrims behind dialogs and the palette (alpha applied where used).
inline constexpr QRgb kScrimInk = 0xFF0A120E;

// The toast's surface in the dark theme (the light theme's is kBrandInk).
inline constexpr QRgb kToastDark = 0xFF26302B;

// See-through white over the brand's dark surfaces, and the drawer's black scrim.
inline constexpr QRgb kSplashTrack = 0x14FFFFFF;       // the splash progress track
inline constexpr QRgb kSignInDots = 0x0BFFFFFF;        // the sign-in panel's dot grid
inline constexpr QRgb kSignInBubbleBorder = 0x1AFFFFFF; // the sign-in panel's live bubble
inline constexpr QRgb kSignInBubbleFill = 0x0FFFFFFF;
inline constexpr QRgb kSignInIconTile = 0x14FFFFFF;    // the tiles under the feature icons
inline constexpr QRgb kPanelDotsDark = 0x09FFFFFF;     // the centred panels' dot grid, dark theme
inline constexpr QRgb kToastCloseOnInk = 0xB3FFFFFF;   // the toast's close cross on its dark surface
inline constexpr QRgb kDrawerScrim = 0x52000000;       // behind the narrow layout's drawer

// The dark sidebar: the account block's status dots and the avatar's gradient.
inline constexpr QRgb kSidebarDotWarning = 0xFFF5A53D;
inline constexpr QRgb kSidebarDotDanger = 0xFFFF6B5E;
inline constexpr QRgb kSidebarAvatarTop = 0xFF2E5B45;
inline constexpr QRgb kSidebarAvatarBottom = 0xFF1F3A2D;

} // namespace tovalia::fixed
