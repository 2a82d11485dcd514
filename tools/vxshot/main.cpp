// vxshot SCENE.nif --png FILE [--size WxH]: draws a scene file headless and
// writes the frame as a PNG.
#include "tools/vxshot/Shot.h"

int main(int argc, char** argv) { return ShotMain(argc, argv); }
