// A bare Qt window with as many widgets as the program's window (3 pictures, 7 labels,
// 6 edit boxes, 4 buttons) at the same places, left as soon as the event loop is idle.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

namespace {

// The new widget belongs to parent, which deletes it, so callers never free the pointer; it is
// returned only so that setText or hide can be chained.
template <typename W>
W* Place(QWidget* parent, int x, int y, int w, int h) {
    auto* widget = new W(parent);
    widget->setGeometry(x, y, w, h);
    return widget;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    // Declared after application, so it is destroyed first, as Qt requires of widgets.
    QWidget window;
    window.setWindowTitle("bare");
    window.setGeometry(198, 104, 762, 541);
    // Starts left of the window: -104 + 509 = 405, so only x 0 to 405 can show.
    Place<QWidget>(&window, -104, 40, 509, 405);
    Place<QLabel>(&window, 63, 4, 234, 35)->setText("Введите размеры перехода в мм");
    // An explicit hide() keeps a child hidden when window.show() later shows the others.
    Place<QWidget>(&window, 325, 40, 425, 289)->hide();
    Place<QLabel>(&window, 500, 290, 75, 18)->hide();
    Place<QLabel>(&window, 285, 150, 75, 18)->hide();
    Place<QWidget>(&window, 280, 24, 481, 305)->hide();
    Place<QLabel>(&window, 4, 328, 400, 133)->hide();
    Place<QLabel>(&window, 307, 4, 222, 29)->hide();
    Place<QLabel>(&window, 410, 328, 350, 177)->hide();
    // Siblings created later stack higher, so this box must follow the first widget, whose area it
    // overlaps.
    Place<QLineEdit>(&window, 4, 215, 65, 24)->setText("200");
    Place<QLineEdit>(&window, 124, 300, 65, 24)->setText("400");
    Place<QLineEdit>(&window, 4, 88, 65, 24)->setText("300");
    Place<QLineEdit>(&window, 232, 92, 50, 24)->setText("0.5");
    Place<QPushButton>(&window, 4, 470, 250, 33)->setText("Рассчитать развертку");
    Place<QPushButton>(&window, 4, 510, 250, 33)->setText("Файл развертки \"по точкам\"");
    Place<QPushButton>(&window, 400, 510, 250, 33)->setText("Новый расчет развертки");
    Place<QPushButton>(&window, 620, 4, 141, 25)->setText("О программе");
    Place<QLineEdit>(&window, 232, 45, 60, 28)->setText("15");
    Place<QLineEdit>(&window, 175, 140, 65, 24)->setText("20");
    window.show();
    // Queued, because quit() called before exec() has no effect; the timer fires once the loop
    // runs.
    QTimer::singleShot(0, &application, &QCoreApplication::quit);
    return application.exec();
}
