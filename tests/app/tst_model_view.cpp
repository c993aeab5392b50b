// The 3D view: without OpenGL (the offscreen platform) it says so and draws nothing; with it
// (run once more under Xvfb, where Mesa draws) the plates appear in their colours, a failed
// model is named, and a view closed while its solids are made is not called back.

#include <QtTest>

#include <QImage>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "app/model_view.h"

namespace {

// A closed box, counterclockwise from outside: the smallest solid that shows a plate's colour
// on every side the camera may turn to.
zem::PlateMesh Box(const char* name, float x0, float x1)
{
    zem::PlateMesh m;
    m.name = name;
    for (int k = 0; k < 8; ++k)
        m.vertices.push_back({(k & 1) ? x1 : x0, (k & 2) ? 100.0f : 0.0f, (k & 4) ? 100.0f : 0.0f});
    m.triangles = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                   {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
    return m;
}

// Pixels of the picture whose hue is that of the colour (any shade of it, as the light makes).
int PixelsOfHue(const QImage& image, std::array<float, 3> colour)
{
    const QColor wanted = QColor::fromRgbF(colour[0], colour[1], colour[2]);
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.hsvSaturation() > 60 && std::abs(c.hsvHue() - wanted.hsvHue()) <= 6)
                ++count;
        }
    return count;
}

zem::Pattern AnyPattern()
{
    zem::Pattern p;
    p.plates.resize(2);
    return p;
}

}  // namespace

class TstModelView : public QObject {
    Q_OBJECT
private slots:
    void withoutOpenGlItSaysSo();
    void drawsEveryPlateInItsColour();
    void aFailedModelIsNamed();
    void closedWhileCalculating();
};

void TstModelView::withoutOpenGlItSaysSo()
{
    ModelView view;
    view.ShowPlates({Box("1", 0, 100)});
    QCOMPARE(view.TriangleCount(), std::size_t{12});
    if (!OpenGlProblem().isEmpty()) {
        QVERIFY(!view.Drawing());
        QCOMPARE(view.MessageText(), QStringLiteral("3D-вид недоступен: OpenGL на этом экране не работает."));
        QVERIFY(view.Picture().isNull());
        // Nothing else it is told to say hides that.
        view.ShowMessage(QStringLiteral("считается…"));
        QCOMPARE(view.MessageText(), OpenGlProblem());
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
    } else {
        QVERIFY(view.Drawing());
    }
}

void TstModelView::drawsEveryPlateInItsColour()
{
    if (!OpenGlProblem().isEmpty())
        QSKIP("no OpenGL here; the run under Xvfb draws");
    ModelView view;
    view.resize(400, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.ShowPlates({Box("1", 0, 100), Box("2", 150, 250)});
    QVERIFY(view.Drawing());
    const QImage picture = view.Picture();
    QVERIFY(!picture.isNull());
    // Both plates stand in view, neither hides the other whole.
    QVERIFY2(PixelsOfHue(picture, PlateColour(0)) > 500, "plate 1 not drawn");
    QVERIFY2(PixelsOfHue(picture, PlateColour(1)) > 500, "plate 2 not drawn");
    QVERIFY(PlateColour(0) != PlateColour(1));
    // Colours by strake and place: no two neighbours alike, beside (the last and the first
    // included) or across a strake seam, whatever the counts.
    for (const int around : {1, 2, 3, 4, 7, 10, 19, 24})
        for (int ring = 0; ring < 8; ++ring)
            for (int column = 0; column < around; ++column) {
                const std::size_t here = PlateColourIndex(ring, column, around);
                QVERIFY(here < 9);
                if (around > 1)
                    QVERIFY2(here != PlateColourIndex(ring, (column + 1) % around, around),
                             qPrintable(QStringLiteral("%1 around, plate %2").arg(around).arg(column)));
                for (int other = 0; other < 24; ++other)
                    QVERIFY(here != PlateColourIndex(ring + 1, other, 24));
            }
}

void TstModelView::aFailedModelIsNamed()
{
    ModelDialog dialog(AnyPattern(), [](const zem::Pattern&) -> std::vector<zem::PlateMesh> {
        throw std::runtime_error("plate 3 is not a valid solid");
    });
    if (!OpenGlProblem().isEmpty()) {
        QCOMPARE(dialog.View().MessageText(), OpenGlProblem());
        return;
    }
    QTRY_COMPARE(dialog.View().MessageText(),
             QStringLiteral("3D-модель не построена: plate 3 is not a valid solid"));
    QVERIFY(!dialog.View().Drawing());
}

void TstModelView::closedWhileCalculating()
{
    std::atomic<bool> ran{false};
    {
        ModelDialog dialog(AnyPattern(), [&ran](const zem::Pattern&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            ran = true;
            return std::vector<zem::PlateMesh>{Box("1", 0, 100)};
        });
        if (!OpenGlProblem().isEmpty())
            QSKIP("no OpenGL here: no solids are made; the run under Xvfb checks this");
        QVERIFY(dialog.Calculating());
        QCOMPARE(dialog.View().MessageText(), QStringLiteral("считается…"));
    }
    // The dialog waited for its worker and is gone; nothing calls back into it.
    QVERIFY(ran);
    QTest::qWait(50);
}

QTEST_MAIN(TstModelView)
#include "tst_model_view.moc"
