/*
 * Shows an SVG drawing in a widget and reports double clicks by a signal. The constructor loads
 * the drawing at once, so InitPictureResources must run before a compiled-in one is opened.
 * Painting asks DrawingRect for the place, and a drawing that failed to load leaves the box blank.
 */
#include "app/svg_picture.h"

#include <QMouseEvent>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>

// Q_INIT_RESOURCE must be used outside any namespace.
static void InitPicturesQrc()
{
    Q_INIT_RESOURCE(pictures);
}

void InitPictureResources()
{
    static const bool done = (InitPicturesQrc(), true);
    (void)done;
}

SvgPicture::SvgPicture(const QString& resource, Fit fit, QWidget* parent)
    : QWidget(parent), renderer_(new QSvgRenderer(resource, this)), fit_(fit)
{
    // The renderer must fill the rectangle it is given; DrawingRect alone decides the proportions.
    renderer_->setAspectRatioMode(Qt::IgnoreAspectRatio);
    setFocusPolicy(Qt::NoFocus);
}

bool SvgPicture::IsLoaded() const
{
    return renderer_->isValid();
}

QSize SvgPicture::NaturalSize() const
{
    return renderer_->defaultSize();
}

QRectF SvgPicture::DrawingRect() const
{
    const QSizeF natural = renderer_->defaultSize();
    // An empty natural size would mean dividing by zero below.
    if (fit_ == Fit::Stretch || natural.isEmpty())
        return QRectF(rect());
    // The tighter side decides: a 200 x 100 drawing in a 300 x 100 box gets min(1.5, 1) = 1 and
    // leaves 100 pixels free at the right.
    const double scale = std::min(width() / natural.width(), height() / natural.height());
    return QRectF(0, 0, natural.width() * scale, natural.height() * scale);
}

void SvgPicture::paintEvent(QPaintEvent*)
{
    if (!renderer_->isValid())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer_->render(&painter, DrawingRect());
}

void SvgPicture::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
    emit doubleClicked();
}
