// A program built from a form made for Qt Designer: the map, the property frame and an icon
// collection placed by uic's code, then linked and checked. Exits 0 when all is as the form says.
#include <QApplication>
#include <QTextStream>

#include "ui_mapform.h"

int main(int argc, char** argv)
{
  QApplication app(argc, argv);
  QWidget form;
  Ui::MapForm ui;
  ui.setupUi(&form);
  QTextStream err(stderr);
  if (ui.map->Scale() != 150) {
    err << "the form's Scale did not reach the map\n";
    return 1;
  }
  ui.map->SetKorvaneProperty(ui.properties);
  ui.map->SetQelMapIcon(&ui.icons->Icons());
  ui.map->MapClear();  // reloads the linked frame
  if (ui.properties->Link() != ui.map || !ui.properties->Ready()) {
    err << "the property frame is not linked to the map\n";
    return 1;
  }
  form.show();
  app.processEvents();
  ui.map->SetKorvaneProperty(nullptr);
  ui.map->SetQelMapIcon(nullptr);
  return 0;
}
