// Pre-main set-up and the program's entry. On the desktop the process entry belongs to the
// platform layer, so the application's main is compiled under another name (the way SDL
// renames SDL_main); the source keeps the name main.
#pragma once

void SYS_PreMain(void);
void __crtmain(void);

#define main vantrel_main
int vantrel_main(int argc, char** argv);
