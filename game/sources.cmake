# The game: the main window, the frame loop, start and end of a game, and the actors. The
# program's entry (Zelvrand.cpp) is the program's own, not the library's.
zelvrand_sources(Endings.cpp Unit1.cpp Unit1Actors.cpp Unit1Classes.cpp)
