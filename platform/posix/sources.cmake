# POSIX file access (Lank.dat's reads and writes) and the executable's folder: the Linux
# desktop's, and the page's on emscripten's POSIX layer.
zelvrand_sources(Executable.cpp StringListFiles.cpp)
