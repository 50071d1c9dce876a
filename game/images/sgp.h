// SGP sprite-group files: a plain sequence of SQU picture records, each starting with its
// length, numbered from 1.
#pragma once
#include <cstdint>
#include <string>

#include "game/graphics/palette.h"
#include "game/graphics/sprites.h"

// Reads picture `number` of name + ".SGP" into the sprite, always with a save buffer; the
// picture's palette, if it has one, into palette (the colour registers are not changed).
void LoadGroupSprite(const std::string& name, uint16_t number, Sprite& sprite, Palette& palette);
