#pragma once
// OpenGL 3.3 core entry points without a loader (Mesa and GLVND export them).
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/glcorearb.h>
