# The input component.
zelvrand_sources(Quorex.cpp)
