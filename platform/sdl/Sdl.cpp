/*
 * Turns negative SDL results into exceptions and frees SDL's objects for the owning pointers;
 * unique_ptr does not call its deleter for null, so empty pointers never get here.
 */
#include "platform/sdl/Sdl.h"

#include <SDL.h>

#include <string>

#include "platform/System.h"

void SdlCheck(int result, const char* what) {
  if (result < 0) throw Exception(std::string(what) + ": " + SDL_GetError());
}

void TSdlDeleter::operator()(SDL_Surface* surface) const {
  SDL_FreeSurface(surface);
}
void TSdlDeleter::operator()(SDL_Renderer* renderer) const {
  SDL_DestroyRenderer(renderer);
}
void TSdlDeleter::operator()(SDL_Texture* texture) const {
  SDL_DestroyTexture(texture);
}
void TSdlDeleter::operator()(SDL_Window* window) const {
  SDL_DestroyWindow(window);
}
