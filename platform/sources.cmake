# The stand-ins the game talks to (no system's code and no SDL: docs/architecture.md).
zelvrand_sources(
  Classes.cpp
  DIB.cpp
  DirectInput.cpp
  DXClass.cpp
  DXDraws.cpp
  DXImageList.cpp
  DXSprite.cpp
  FileIO.cpp
  FormReader.cpp
  Forms.cpp
  SysUtils.cpp
  System.cpp)
