// STAND-INS for the parts of the scene whose support-library pieces have not
// landed yet (X files, fonts). Each one leaves its object
// empty, as a missing data file would; the scene work replaces them one by one
// as the library grows, and this file then goes away.
#pragma once

// Bounding radius of the globe's mesh, which limits how close the camera may
// come; 1 while there is no globe.
float GlobeBoundRadius();

// Releases `fpsFont` if it is set.
void ReleaseFpsFont();
