// The open level as one picture: every layer composed as the game composes
// its view (view/layer_view.h with the game's styles), the parallax divisors
// taken as 1, and at each sprite layer the entities with their edit pictures
// as the editor places them (view/edit_pictures.h), platform ranges outlined.
#pragma once
#include "gfx/picture_file.h"
#include "level/level_lists.h"

// The picture of dX x 16 by dY x 16 pixels with Palette. Only: the one layer
// to draw (drawn even without CDraw), nullptr for all. The ranges take the
// palette's brightest colour. The level is left as it was.
IndexedPicture Render_Level(PEbene Only, const TColor& Palette);

// The same picture as an indexed PNG, encoded while it is composed; empty when
// the encoder fails.
std::vector<Byte> Render_Level_Png(PEbene Only, const TColor& Palette);

// The game's view window of the open level at its hero's start (the top left
// without a hero), the layers composed as the game composes them, parallax
// included, the entities as Render_Level draws them; Width pixels wide and
// in the view's proportions, each pixel the view's nearest below its left
// top corner.
IndexedPicture Render_View(Longint Width, const TColor& Palette);

