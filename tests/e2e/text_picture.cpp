// Prints which pixels a line of text lights, as the game renders it: "W H" and then H rows of
// 0 and 1. End-to-end tests compare the screen with it.
#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: text_picture FONT SIZE TEXT\n");
    return 2;
  }
  if (TTF_Init() != 0) return 1;
  TTF_Font* font = TTF_OpenFont(argv[1], std::atoi(argv[2]));
  if (!font) {
    std::fprintf(stderr, "text_picture: %s\n", TTF_GetError());
    return 1;
  }
  SDL_Surface* picture = TTF_RenderUTF8_Solid(font, argv[3], SDL_Color{255, 255, 255, 255});
  if (!picture) return 1;
  std::printf("%d %d\n", picture->w, picture->h);
  for (int y = 0; y < picture->h; ++y) {
    const Uint8* row = static_cast<const Uint8*>(picture->pixels) + y * picture->pitch;
    for (int x = 0; x < picture->w; ++x) std::putchar(row[x] ? '1' : '0');
    std::putchar('\n');
  }
  SDL_FreeSurface(picture);
  TTF_CloseFont(font);
  TTF_Quit();
  return 0;
}
