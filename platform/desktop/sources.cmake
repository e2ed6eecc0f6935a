# The desktop's video output (renderer or window surface, paced to the display) and message box
# (a second SDL window), on the SDL backend.
zelvrand_sources(Dialog.cpp Video.cpp)
