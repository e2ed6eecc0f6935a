#pragma once
// The program's texts are UTF-8; Windows takes names and paths as UTF-16.
#include <string>

// `text` as UTF-16; empty when it is empty or not valid UTF-8.
std::wstring WideText(const std::string& text);

// `text` as UTF-8; empty when it is empty or not valid UTF-16.
std::string Utf8Text(const std::wstring& text);
