// TKorvane street directory: forwards to StreetDirectory. The header holds the counter of
// the next street code; searches look at the map's top-level objects.
#include "control/korvane.h"
#include "control/korvane_p.h"

namespace korvane {

const StreetDirectory& TKorvane::Streets() const { return d->streets; }

Integer TKorvane::GetStreetKod(const AnsiString& Name)
{
  return d->streets.GetStreetKod(Name, d->header.LastCodeStreet);
}

AnsiString TKorvane::GetStreetName(Integer Code) const { return d->streets.GetStreetName(Code); }
void TKorvane::GetStreetName(Integer Code, AnsiString& Name) const { Name = d->streets.GetStreetName(Code); }
Integer TKorvane::FindStreetKod(const AnsiString& Name) const { return d->streets.FindStreetKod(Name); }

Integer TKorvane::FindStreetKodNearest(const AnsiString& Name) const
{
  return d->streets.FindStreetKodNearest(Name);
}

Integer TKorvane::FindObjectAdres(Integer Kategoria, const AnsiString& Street, const AnsiString& House) const
{
  return d->streets.FindObjectAdres(d->objects, Kategoria, Street, House);
}

Integer TKorvane::FindObjectAdresNearest(Integer Kategoria, const AnsiString& Street,
                                         const AnsiString& House) const
{
  return d->streets.FindObjectAdresNearest(d->objects, Kategoria, Street, House);
}

void TKorvane::OptimizeStreet()
{
  // Records held by the undo journal will be passed here too, so that undoing never meets
  // a dropped street.
  d->streets.OptimizeStreet(d->objects, d->header.LastCodeStreet);
}

void TKorvane::GetStreetList(TStrings& Strings) const { d->streets.GetStreetList(Strings); }

}  // namespace korvane
