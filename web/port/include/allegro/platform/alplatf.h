/* The platform the library is built for: the browser, through emscripten. */
#define ALLEGRO_WEB

/* These are always defined now. */
#define ALLEGRO_NO_ASM
#define ALLEGRO_USE_C
