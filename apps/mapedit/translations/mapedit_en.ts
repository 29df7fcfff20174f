<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB" sourcelanguage="ru_RU">
<context>
    <name>mapedit</name>
    <message>
        <source>&amp;Файл</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>&amp;Правка</source>
        <translation>&amp;Edit</translation>
    </message>
    <message>
        <source>&amp;Вид</source>
        <translation>&amp;View</translation>
    </message>
    <message>
        <source>&amp;Справка</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>Открыть…</source>
        <translation>Open…</translation>
    </message>
    <message>
        <source>Открыть карту: двоичный файл или текстовый формат</source>
        <translation>Open a map: a binary file or the text format</translation>
    </message>
    <message>
        <source>Выход</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>Увеличить</source>
        <translation>Zoom In</translation>
    </message>
    <message>
        <source>Уменьшить</source>
        <translation>Zoom Out</translation>
    </message>
    <message>
        <source>Вся карта</source>
        <translation>Whole Map</translation>
    </message>
    <message>
        <source>Номера домов</source>
        <translation>House Numbers</translation>
    </message>
    <message>
        <source>Подписывать номера домов при крупном масштабе</source>
        <translation>Label house numbers at large scales</translation>
    </message>
    <message>
        <source>Импорт OpenStreetMap…</source>
        <translation>Import OpenStreetMap…</translation>
    </message>
    <message>
        <source>Импорт OpenStreetMap</source>
        <translation>Import OpenStreetMap</translation>
    </message>
    <message>
        <source>Карта из файла OpenStreetMap: .osm, .osm.bz2, .osm.pbf</source>
        <translation>A map from an OpenStreetMap file: .osm, .osm.bz2, .osm.pbf</translation>
    </message>
    <message>
        <source>Импорт ГИС…</source>
        <translation>Import GIS…</translation>
    </message>
    <message>
        <source>Импорт ГИС</source>
        <translation>Import GIS</translation>
    </message>
    <message>
        <source>Карта из слоёв ГИС: GeoPackage, GeoJSON, Shapefile</source>
        <translation>A map from GIS layers: GeoPackage, GeoJSON, Shapefile</translation>
    </message>
    <message>
        <source>Экспорт ГИС…</source>
        <translation>Export GIS…</translation>
    </message>
    <message>
        <source>Экспорт ГИС</source>
        <translation>Export GIS</translation>
    </message>
    <message>
        <source>Записать карту слоями ГИС: GeoPackage, GeoJSON, Shapefile</source>
        <translation>Write the map as GIS layers: GeoPackage, GeoJSON, Shapefile</translation>
    </message>
    <message>
        <source>Импорт/экспорт ГИС</source>
        <translation>GIS Import/Export</translation>
    </message>
    <message>
        <source>Панель инструментов</source>
        <translation>Toolbar</translation>
    </message>
    <message>
        <source>Отменить</source>
        <translation>Undo</translation>
    </message>
    <message>
        <source>Повторить</source>
        <translation>Redo</translation>
    </message>
    <message>
        <source>Удалить</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Дублировать</source>
        <translation>Duplicate</translation>
    </message>
    <message>
        <source>Обзор</source>
        <translation>Overview</translation>
    </message>
    <message>
        <source>Обзор карты</source>
        <translation>Map Overview</translation>
    </message>
    <message>
        <source>Фоновый растр…</source>
        <translation>Background Raster…</translation>
    </message>
    <message>
        <source>Добавить лист растровой подложки (BMP, PNG, JPEG) в точке карты</source>
        <translation>Add a background raster tile (BMP, PNG, JPEG) at a map point</translation>
    </message>
    <message>
        <source>Лист фонового растра</source>
        <translation>Background Raster Tile</translation>
    </message>
    <message>
        <source>Растры|*.bmp;*.png;*.jpg;*.jpeg|Все файлы|*</source>
        <translation>Rasters|*.bmp;*.png;*.jpg;*.jpeg|All files|*</translation>
    </message>
    <message>
        <source>Положение листа</source>
        <translation>Tile Position</translation>
    </message>
    <message>
        <source>Открыть карту</source>
        <translation>Open Map</translation>
    </message>
    <message>
        <source>Карты|*.map;*.txt|Все файлы|*</source>
        <translation>Maps|*.map;*.txt|All files|*</translation>
    </message>
    <message>
        <source>OpenStreetMap|*.osm;*.osm.bz2;*.osm.gz;*.osm.pbf;*.pbf|Все файлы|*</source>
        <translation>OpenStreetMap|*.osm;*.osm.bz2;*.osm.gz;*.osm.pbf;*.pbf|All files|*</translation>
    </message>
    <message>
        <source>Загрузка…</source>
        <translation>Loading…</translation>
    </message>
    <message>
        <source>Масштаб: %1 %</source>
        <translation>Zoom: %1 %</translation>
    </message>
    <message>
        <source>Не удалось открыть карту «%1»: %2</source>
        <translation>Could not open the map “%1”: %2</translation>
    </message>
    <message>
        <source>Не удалось создать временную папку</source>
        <translation>Could not create a temporary folder.</translation>
    </message>
    <message>
        <source>Не удалось загрузить карту %1:
%2</source>
        <translation>Could not load the map %1:
%2</translation>
    </message>
    <message>
        <source>Не удалось импортировать OpenStreetMap %1:
%2</source>
        <translation>Could not import OpenStreetMap %1:
%2</translation>
    </message>
    <message>
        <source>Не удалось импортировать %1:
%2</source>
        <translation>Could not import %1:
%2</translation>
    </message>
    <message>
        <source>Не удалось экспортировать карту в %1:
%2</source>
        <translation>Could not export the map to %1:
%2</translation>
    </message>
    <message>
        <source>Не удалось добавить лист растра %1:
%2</source>
        <translation>Could not add the raster tile %1:
%2</translation>
    </message>
    <message>
        <source>Импортировано объектов: %1, зданий: %2, с адресом: %3, улиц: %4</source>
        <translation>Imported objects: %1, buildings: %2, with an address: %3, streets: %4</translation>
    </message>
    <message>
        <source>Импортировано объектов: %1</source>
        <translation>Imported objects: %1</translation>
    </message>
    <message>
        <source>Карта записана: %1</source>
        <translation>Map written: %1</translation>
    </message>
    <message>
        <source>%1 км</source>
        <translation>%1 km</translation>
    </message>
    <message>
        <source>%1 м</source>
        <translation>%1 m</translation>
    </message>
    <message>
        <source>Вид:</source>
        <translation>Kind:</translation>
    </message>
    <message>
        <source>Код:</source>
        <translation>Code:</translation>
    </message>
    <message>
        <source>Категория:</source>
        <translation>Category:</translation>
    </message>
    <message>
        <source>Плоскость:</source>
        <translation>Plane:</translation>
    </message>
    <message>
        <source>Адрес:</source>
        <translation>Address:</translation>
    </message>
    <message>
        <source>Надпись:</source>
        <translation>Label:</translation>
    </message>
    <message>
        <source>многоугольник</source>
        <translation>polygon</translation>
    </message>
    <message>
        <source>линия</source>
        <translation>line</translation>
    </message>
    <message>
        <source>точки</source>
        <translation>points</translation>
    </message>
    <message>
        <source>надпись</source>
        <translation>label</translation>
    </message>
    <message>
        <source>растр</source>
        <translation>bitmap</translation>
    </message>
    <message>
        <source>кривая</source>
        <translation>curve</translation>
    </message>
    <message>
        <source>эллипс</source>
        <translation>ellipse</translation>
    </message>
    <message>
        <source>заметка</source>
        <translation>note</translation>
    </message>
    <message>
        <source>группа</source>
        <translation>group</translation>
    </message>
    <message>
        <source>вид %1</source>
        <translation>kind %1</translation>
    </message>
    <message>
        <source>Объект</source>
        <translation>Object</translation>
    </message>
    <message>
        <source>Сведения об объекте</source>
        <translation>Object Information</translation>
    </message>
    <message>
        <source>Свойства объекта…</source>
        <translation>Object Properties…</translation>
    </message>
    <message>
        <source>щёлкните по объекту</source>
        <translation>click an object</translation>
    </message>
    <message>
        <source>Поиск по адресу</source>
        <translation>Address Search</translation>
    </message>
    <message>
        <source>Улица</source>
        <translation>Street</translation>
    </message>
    <message>
        <source>Дом</source>
        <translation>House</translation>
    </message>
    <message>
        <source> Адрес: </source>
        <translation> Address: </translation>
    </message>
    <message>
        <source>Похожая улица</source>
        <translation>Similar Street</translation>
    </message>
    <message>
        <source>Искать и на улице с ближайшим названием, когда точного нет</source>
        <translation>Also search the street with the nearest name when there is no exact one</translation>
    </message>
    <message>
        <source>Найти</source>
        <translation>Find</translation>
    </message>
    <message>
        <source>Найти здание по адресу</source>
        <translation>Find a building by its address</translation>
    </message>
    <message>
        <source>Адрес «%1, %2» не найден</source>
        <translation>No building at “%1, %2”.</translation>
    </message>
    <message>
        <source>Найдено: %1</source>
        <translation>Found: %1</translation>
    </message>
    <message>
        <source>Спокойные цвета</source>
        <translation>Calm Colours</translation>
    </message>
    <message>
        <source>Приглушить заливку площадных объектов</source>
        <translation>Soften the fills of areas</translation>
    </message>
    <message>
        <source>Сглаживание</source>
        <translation>Antialiasing</translation>
    </message>
    <message>
        <source>Рисовать карту со сглаженными линиями и текстом</source>
        <translation>Draw the map with smooth lines and text</translation>
    </message>
    <message>
        <source>Объединить…</source>
        <translation>Merge…</translation>
    </message>
    <message>
        <source>Добавить к карте объекты другой карты со сдвигом</source>
        <translation>Add the objects of another map, shifted</translation>
    </message>
    <message>
        <source>Недавние файлы</source>
        <translation>Recent Files</translation>
    </message>
    <message>
        <source>О программе…</source>
        <translation>About mapedit…</translation>
    </message>
    <message>
        <source>О Qt…</source>
        <translation>About Qt…</translation>
    </message>
    <message>
        <source>Объединить с картой</source>
        <translation>Merge With Map</translation>
    </message>
    <message>
        <source>Сдвиг добавляемой карты</source>
        <translation>Offset of the Added Map</translation>
    </message>
    <message>
        <source>По X:</source>
        <translation>X offset:</translation>
    </message>
    <message>
        <source>По Y:</source>
        <translation>Y offset:</translation>
    </message>
    <message>
        <source>Не удалось объединить с картой «%1»: %2</source>
        <translation>Could not merge the map “%1”: %2</translation>
    </message>
    <message>
        <source>Добавлено объектов: %1</source>
        <translation>Objects added: %1</translation>
    </message>
    <message>
        <source>mapedit %1 — редактор карт города на компонентах Korvane.

Мышь: колесо и двойной щелчок — масштаб, перетаскивание средней кнопкой или левой по пустому месту — сдвиг, щелчок — сведения об объекте.</source>
        <translation>mapedit %1 — a city-map editor built on the Korvane components.

Mouse: the wheel and a double click zoom, a drag with the middle button (or the left one on empty map) pans, a click shows the object's information.</translation>
    </message>
    <message>
        <source>С&amp;ервис</source>
        <translation>&amp;Tools</translation>
    </message>
    <message>
        <source>&amp;Инструменты</source>
        <translation>&amp;Instruments</translation>
    </message>
    <message>
        <source>Редактор библиотек значков…</source>
        <translation>Icon Library Editor…</translation>
    </message>
    <message>
        <source>Печать…</source>
        <translation>Print…</translation>
    </message>
    <message>
        <source>Предварительный просмотр…</source>
        <translation>Print Preview…</translation>
    </message>
    <message>
        <source>Экспорт…</source>
        <translation>Export…</translation>
    </message>
    <message>
        <source>Направляющие</source>
        <translation>Guide Lines</translation>
    </message>
    <message>
        <source>Показывать направляющие линии с координатами</source>
        <translation>Show guide lines with coordinates</translation>
    </message>
    <message>
        <source>Свойства объекта</source>
        <translation>Object Properties</translation>
    </message>
    <message>
        <source>Выбор</source>
        <translation>Pick</translation>
    </message>
    <message>
        <source>Выбрать объект, перемещать его, его вершины, размер и поворот</source>
        <translation>Pick an object; move it, its vertices, its size and its rotation</translation>
    </message>
    <message>
        <source>Перемещение карты</source>
        <translation>Drag Map</translation>
    </message>
    <message>
        <source>Перетащить карту мышью</source>
        <translation>Drag the map with the mouse</translation>
    </message>
    <message>
        <source>Лупа</source>
        <translation>Lens</translation>
    </message>
    <message>
        <source>Щелчок увеличивает, правая кнопка уменьшает, рамка показывает область</source>
        <translation>Click zooms in, right button zooms out, a frame shows an area</translation>
    </message>
    <message>
        <source>Многоугольник</source>
        <translation>Polygon</translation>
    </message>
    <message>
        <source>Щелчками ставить вершины, правая кнопка завершает</source>
        <translation>Click to place vertices; the right button finishes</translation>
    </message>
    <message>
        <source>Линия</source>
        <translation>Line</translation>
    </message>
    <message>
        <source>Прямоугольник</source>
        <translation>Rectangle</translation>
    </message>
    <message>
        <source>Два щелчка: противоположные углы</source>
        <translation>Two clicks: opposite corners</translation>
    </message>
    <message>
        <source>Эллипс</source>
        <translation>Ellipse</translation>
    </message>
    <message>
        <source>Два щелчка: углы описанного прямоугольника</source>
        <translation>Two clicks: corners of the bounding rectangle</translation>
    </message>
    <message>
        <source>Кривая Безье</source>
        <translation>Bézier Curve</translation>
    </message>
    <message>
        <source>Щелчками ставить узлы, правая кнопка завершает</source>
        <translation>Click to place nodes; the right button finishes</translation>
    </message>
    <message>
        <source>Текст</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>Щелчок: новая надпись или правка надписи под указателем</source>
        <translation>Click: a new label, or edit the label under the pointer</translation>
    </message>
    <message>
        <source>Заметка</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>Щелчок: новая заметка или правка заметки под указателем</source>
        <translation>Click: a new note, or edit the note under the pointer</translation>
    </message>
    <message>
        <source>Точки</source>
        <translation>Points</translation>
    </message>
    <message>
        <source>Точечные объекты создаёт программа</source>
        <translation>Point objects are created by the program</translation>
    </message>
    <message>
        <source>Рисунок</source>
        <translation>Picture</translation>
    </message>
    <message>
        <source>Растровые объекты создаёт программа</source>
        <translation>Bitmap objects are created by the program</translation>
    </message>
    <message>
        <source>Измерение</source>
        <translation>Measure</translation>
    </message>
    <message>
        <source>Щелчками ставить точки ломаной, правая кнопка очищает</source>
        <translation>Click to place the points of a polyline; the right button clears</translation>
    </message>
    <message>
        <source>Область</source>
        <translation>Region</translation>
    </message>
    <message>
        <source>Щелчками обвести область, правая кнопка очищает</source>
        <translation>Click round a region; the right button clears</translation>
    </message>
    <message>
        <source>Прямоугольная область</source>
        <translation>Rectangle Region</translation>
    </message>
    <message>
        <source>Протянуть рамку области</source>
        <translation>Drag a frame round the region</translation>
    </message>
    <message>
        <source>Без инструмента</source>
        <translation>No Instrument</translation>
    </message>
    <message>
        <source>Мышь не меняет карту</source>
        <translation>The mouse does not change the map</translation>
    </message>
    <message>
        <source>Привязка к объектам</source>
        <translation>Snap to Objects</translation>
    </message>
    <message>
        <source>Притягивать указатель к вершинам и сторонам ближних объектов</source>
        <translation>Snap the pointer to vertices and edges of nearby objects</translation>
    </message>
    <message>
        <source>Сохранить</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Сохранить как…</source>
        <translation>Save As…</translation>
    </message>
    <message>
        <source>Записать карту: двоичный файл или текстовый формат (.txt)</source>
        <translation>Write the map: a binary file or the text format (.txt)</translation>
    </message>
    <message>
        <source>Инструменты</source>
        <translation>Instruments</translation>
    </message>
    <message>
        <source>Группировать</source>
        <translation>Group</translation>
    </message>
    <message>
        <source>Разгруппировать</source>
        <translation>Ungroup</translation>
    </message>
    <message>
        <source>На передний план</source>
        <translation>Bring to Front</translation>
    </message>
    <message>
        <source>На задний план</source>
        <translation>Send to Back</translation>
    </message>
</context>
</TS>
