# POSIX file access (Lank.dat's reads and writes), the executable's folder and the report of a
# fatal error on standard error: the Linux desktop's, and the page's on emscripten's POSIX layer.
zelvrand_sources(Executable.cpp FatalError.cpp StringListFiles.cpp)
