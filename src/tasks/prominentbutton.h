#pragma once

class QPushButton;

// The prominent bordered look of a confirming button: white text on the accent. Disabled, the
// button keeps the palette's grey, so a blocked confirm reads as blocked.
void applyProminentStyle(QPushButton *button);
