#pragma once

class QApplication;

// The steps of the launch that only set the process up, in the order main() runs them.
namespace Startup {

// Fixed names, so settings and data locations never depend on how the binary was called.
void setNames(QApplication &app);
// zh_CN as the default locale and Qt's own Chinese texts for its standard dialogs and menus.
void installChinese(QApplication &app);
// The interface font in pixels (13 px, the size the views are drawn to), preferring the
// simplified-Chinese CJK face, and the symbol font.
void installFonts(QApplication &app);

} // namespace Startup
