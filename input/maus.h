// Maus: the mouse driver (interrupt 33h).
#pragma once
#include "platform/types.h"

extern bool mausda;

bool MausInit();
Integer MausX();
Integer MausY();
Integer MausKey();
void SetzMaus(Integer x, Integer y);
