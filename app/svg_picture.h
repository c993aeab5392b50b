#pragma once
// A picture box holding one vector drawing. Either the drawing keeps its proportions, scaled
// to the box's width and drawn at the top left, or it is stretched over the whole box. The
// drawing is read when first needed: the two pictures of the pattern stay hidden until a
// calculation, and reading them at start was most of the window's parsing there.

#include <QRectF>
#include <QString>
#include <QWidget>

class QSvgRenderer;

class SvgPicture : public QWidget {
    Q_OBJECT
public:
    enum class Fit { ProportionalTopLeft, Stretch };

    SvgPicture(const QString& resource, Fit fit, QWidget* parent);

    bool IsLoaded() const;
    QSize NaturalSize() const;
    // Where the drawing lands inside the box.
    QRectF DrawingRect() const;

signals:
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QSvgRenderer* Renderer() const;

    QString resource_;
    mutable QSvgRenderer* renderer_ = nullptr;
    Fit fit_;
};

// Registers the compiled-in drawings; the resource object of a static library is otherwise
// dropped by the linker.
void InitPictureResources();
