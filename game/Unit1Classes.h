#pragma once
// What the main window's stored form may name: the published methods and fields of TForm1
// and the component classes the game brings (the input component).
#include "platform/FormReader.h"

// TForm1's class for the form reader; the first call also registers TQUOREX.
const TFormClass& Form1Class();
