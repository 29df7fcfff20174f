/*
 * Gives the title and scale label fonts their defaults, and lets a custom scale select S_Custom
 * when it is new and not negative.
 */
#include "output/printersettings.h"

namespace korvane {

tQelMapPrinterSettings::tQelMapPrinterSettings()
{
  titleFont_.SetName("Arial Cyr");
  titleFont_.SetSize(13);
  titleFont_.SetColor(clBlack);
  mashtabFont_.SetName("Arial Cyr");
  mashtabFont_.SetSize(11);
  mashtabFont_.SetColor(clBlack);
}

void tQelMapPrinterSettings::SetCustomMashtab(Integer v)
{
  if (v == customMashtab_ || v < 0)
    return;
  customMashtab_ = v;
  mashtabPrint_ = S_Custom;
}

}  // namespace korvane
