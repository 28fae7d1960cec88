// The frame-rate font and the one line of text it draws.
#pragma once

// Draws `text` with `fpsFont`, its top-left corner at (x, y) in back-buffer
// pixels, in the opaque colour (red, green, blue), each masked to 8 bits.
// Nothing is drawn while there is no font.
void DrawScreenText(int x, int y, const char* text, int red, int green, int blue);

// Releases `fpsFont` if it is set.
void ReleaseFpsFont();
