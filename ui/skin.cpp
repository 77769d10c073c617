/*
 * Paints a skin over the Fusion style through a QProxyStyle: button panels, the tab widget frame,
 * tab headings, drop-down lists and sliders are drawn here, outlined in one frame colour. Every
 * other element, hint and metric passes to the base style. applySkin installs a fresh proxy for a
 * scheme with a valid frame colour. On its first call it remembers the style in effect, so that an
 * invalid scheme can bring it back. The proxy is recognised by its object name, not by its type.
 */
#include "ui/skin.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>

namespace ui {

namespace {

const QColor kFace(236, 233, 216);  // dialog face
const QColor kLight(255, 255, 255);
const QColor kShade(214, 208, 197);     // lower end of the button gradient
const QColor kHot(248, 179, 48);        // hover rim
const QColor kFocusRim(105, 130, 238);  // focus rim
const QColor kSelectedTop(255, 200, 60);

// The gradient runs from r's top edge to its bottom edge, so the colour changes only with y.
// Passing the element's own rect makes the shading follow that element wherever it sits.
QLinearGradient vertical(const QRect& r, const QColor& top, const QColor& bottom) {
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    return g;
}

// Both radii are equal and absolute (the default size mode), so the corners stay circular whatever
// the rectangle's aspect.
QPainterPath rounded(const QRectF& r, qreal radius) {
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
}

// Each override handles only its own elements and falls through to QProxyStyle for the rest, so
// the base style still lays out and draws everything else.
class XpStyle : public QProxyStyle {
  public:
    // applySkin compares this object name to tell the skin from any other style; the proxy takes
    // ownership of base.
    XpStyle(QStyle* base, QColor frame) : QProxyStyle(base), frame_(frame) {
        setObjectName(QStringLiteral("xp-skin"));
    }

    QColor frame() const { return frame_; }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* p,
                       const QWidget* widget) const override {
        // Command and bevel panels share one painter. The tab widget frame is a near-white fill
        // with a one-pixel outline. The tab bar base line is suppressed by returning without
        // drawing.
        switch (element) {
            case PE_PanelButtonCommand:
            case PE_PanelButtonBevel:
                drawButtonPanel(option, p);
                return;
            case PE_FrameTabWidget: {
                p->save();
                p->fillRect(option->rect, QColor(252, 252, 254));
                p->setPen(frame_);
                // With a one-pixel pen, drawRect covers width+1 by height+1 pixels; shrinking the
                // right and bottom by 1 keeps the outline inside option->rect.
                p->drawRect(option->rect.adjusted(0, 0, -1, -1));
                p->restore();
                return;
            }
            case PE_FrameTabBarBase:
                return;
            default:
                QProxyStyle::drawPrimitive(element, option, p, widget);
        }
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* p,
                     const QWidget* widget) const override {
        // A tab shape whose option is not a QStyleOptionTab is left to the base style.
        if (element == CE_TabBarTabShape) {
            if (const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option)) {
                drawTabShape(tab, p);
                return;
            }
        }
        QProxyStyle::drawControl(element, option, p, widget);
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* p,
                            const QWidget* widget) const override {
        // The same pattern as drawControl: a failed cast falls through to the base style rather
        // than drawing with the wrong option type.
        if (control == CC_ComboBox) {
            if (const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option)) {
                drawCombo(combo, p, widget);
                return;
            }
        }
        if (control == CC_Slider) {
            if (const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option)) {
                drawSlider(slider, p, widget);
                return;
            }
        }
        QProxyStyle::drawComplexControl(control, option, p, widget);
    }

    QRect subElementRect(SubElement element, const QStyleOption* option,
                         const QWidget* widget) const override {
        // Headings have fixed widths; the caption may use all of it.
        if (element == SE_TabBarTabText) return option->rect.adjusted(1, 2, -1, 0);
        return QProxyStyle::subElementRect(element, option, widget);
    }

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        // A drop-down list drops below the field, as many rows as fit.
        if (hint == SH_ComboBox_Popup) return 0;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }

    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        // These sizes set the handle rect that drawSlider's thumb and tick row are built from.
        switch (metric) {
            case PM_SliderLength:
                return 11;
            case PM_SliderThickness:
                return 22;
            case PM_SliderTickmarkOffset:
                return 4;
            default:
                return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }

  private:
    // Sunken covers both a pressed button and a checked toggle (State_On). Pressed panels run
    // shade to face, raised ones light to shade. The half-pixel inset puts the antialiased outline
    // on whole pixels. Hover counts only on an enabled button and wins over focus for the inner
    // rim. The rim is inset 1.5 more, with radius 2, so it follows the outer curve from inside.
    void drawButtonPanel(const QStyleOption* option, QPainter* p) const {
        const bool sunken = option->state & (State_Sunken | State_On);
        const bool hot = (option->state & State_MouseOver) && (option->state & State_Enabled);
        const bool focus = option->state & State_HasFocus;
        const QRectF r = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(frame_);
        p->setBrush(sunken ? vertical(option->rect, kShade, kFace)
                           : vertical(option->rect, kLight, kShade));
        p->drawPath(rounded(r, 3));
        if (hot || focus) {
            p->setBrush(Qt::NoBrush);
            p->setPen(QPen(hot ? kHot : kFocusRim, 1.5));
            p->drawPath(rounded(r.adjusted(1.5, 1.5, -1.5, -1.5), 2));
        }
        p->restore();
    }

    // Unselected tabs start 2 px lower; the selected one reaches 1 px further down. For a tab rect
    // of (0,0) 80×20, unselected r spans y 2..19 and selected r spans 0..20, both ending at x 78.
    // The path is left open at the bottom, so the fill still covers it but no outline is drawn
    // along the base. The 2 px accent line sits 1 px below the top, inset 2 px from each side.
    void drawTabShape(const QStyleOptionTab* tab, QPainter* p) const {
        const bool selected = tab->state & State_Selected;
        const bool hot = tab->state & State_MouseOver;
        QRect r = tab->rect.adjusted(0, selected ? 0 : 2, -1, selected ? 1 : 0);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        const QRectF f = QRectF(r).adjusted(0.5, 0.5, 0, 0);
        path.moveTo(f.bottomLeft());
        path.lineTo(f.left(), f.top() + 3);
        path.quadTo(f.topLeft(), QPointF(f.left() + 3, f.top()));
        path.lineTo(f.right() - 3, f.top());
        path.quadTo(f.topRight(), QPointF(f.right(), f.top() + 3));
        path.lineTo(f.bottomRight());
        p->setPen(frame_);
        p->setBrush(selected ? QBrush(QColor(252, 252, 254)) : QBrush(vertical(r, kLight, kFace)));
        p->drawPath(path);
        if (selected || hot) {
            p->setPen(QPen(selected ? kSelectedTop : kHot, 2));
            p->drawLine(QPointF(f.left() + 2, f.top() + 1), QPointF(f.right() - 2, f.top() + 1));
        }
        p->restore();
    }

    // A white field with a one-pixel frame, then the arrow button from the base style's
    // sub-control rect, shrunk 1 px at the top, bottom and right to sit inside the frame. State_On
    // means the list is open: it gets the darker gradient. A hovered arrow starts from white.
    // lighter(n) scales brightness by n/100, so larger factors are paler.
    void drawCombo(const QStyleOptionComboBox* combo, QPainter* p, const QWidget* widget) const {
        const QRect r = combo->rect;
        p->save();
        p->fillRect(r, Qt::white);
        p->setPen(frame_);
        p->drawRect(r.adjusted(0, 0, -1, -1));
        const QRect arrow =
            subControlRect(CC_ComboBox, combo, SC_ComboBoxArrow, widget).adjusted(0, 1, -1, -1);
        const bool hot = combo->state & State_MouseOver;
        const bool down = combo->state & State_On;
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(frame_.lighter(115));
        p->setBrush(down ? vertical(arrow, frame_.lighter(140), frame_.lighter(170))
                         : vertical(arrow, hot ? kLight : frame_.lighter(185),
                                    frame_.lighter(hot ? 140 : 150)));
        p->drawPath(rounded(QRectF(arrow).adjusted(0.5, 0.5, -0.5, -0.5), 2));
        // The arrow: a small chevron.
        const QPointF c = QRectF(arrow).center();
        // A downward chevron: two 3.5 px arms meeting 2 px below the arrow's centre, stroked 2 px
        // wide with no fill.
        p->setPen(QPen(frame_.darker(220), 2));
        p->setBrush(Qt::NoBrush);
        p->drawPolyline(
            QPolygonF{c + QPointF(-3.5, -1.5), c + QPointF(0, 2), c + QPointF(3.5, -1.5)});
        p->restore();
    }

    // Ticks are drawn only for a positive interval, since v += 0 would never end the loop. span is
    // the travel of the handle's left edge; adding half the handle width centres each tick over
    // the handle. Example: groove from x 0 with width 100, handle 11, range 0..10: span is 89, so
    // v=0 gives x 5 and v=10 gives x 94. The maximum gets a tick only when a step lands on it
    // exactly.
    void drawSlider(const QStyleOptionSlider* slider, QPainter* p, const QWidget* widget) const {
        const QRect groove = subControlRect(CC_Slider, slider, SC_SliderGroove, widget);
        const QRect handle = subControlRect(CC_Slider, slider, SC_SliderHandle, widget);
        p->save();
        // Ticks above the channel, one per tick interval.
        if ((slider->subControls & SC_SliderTickmarks) &&
            (slider->tickPosition & QSlider::TicksAbove) && slider->tickInterval > 0) {
            const int span = groove.width() - handle.width();
            const int top = slider->rect.top() + 1;
            p->setPen(QColor(40, 40, 40));
            for (int v = slider->minimum; v <= slider->maximum; v += slider->tickInterval) {
                const int x = groove.left() + handle.width() / 2 +
                              sliderPositionFromValue(slider->minimum, slider->maximum, v, span,
                                                      slider->upsideDown);
                p->drawLine(x, top, x, top + 3);
            }
        }
        // The channel: a thin sunken track.
        const int mid = handle.center().y();
        // A 4 px track centred on the handle's vertical middle, inset 2 px from each end of the
        // groove.
        const QRect track(groove.left() + 2, mid - 2, groove.width() - 4, 4);
        p->fillRect(track, QColor(241, 239, 226));
        p->setPen(frame_);
        p->drawRect(track.adjusted(0, 0, -1, -1));
        // The thumb: a rounded plate with a pointer at the top, the pointer's side being where
        // the ticks are.
        p->setRenderHint(QPainter::Antialiasing);
        // The plate starts 4.5 px below the handle top and ends 1.5 px above its bottom. Its
        // pointer rises 4 px to the centre, and the half pixels keep the antialiased edges sharp.
        const QRectF h = QRectF(handle).adjusted(0.5, 4.5, -0.5, -1.5);
        const bool hot = slider->state & State_MouseOver;
        p->setPen(frame_.darker(120));
        p->setBrush(vertical(handle, kLight, hot ? kHot.lighter(150) : kShade));
        QPainterPath thumb;
        thumb.moveTo(h.left(), h.top() + 4);
        thumb.lineTo(h.center().x(), h.top());
        thumb.lineTo(h.right(), h.top() + 4);
        thumb.lineTo(h.right(), h.bottom() - 1);
        thumb.lineTo(h.left(), h.bottom() - 1);
        thumb.closeSubpath();
        p->drawPath(thumb);
        p->restore();
    }

    // Fixed for the proxy's life: changing schemes installs a new proxy instead of changing this.
    QColor frame_;
};

// The style in effect before the skin first went on.
QString& plainStyleName() {
    // Empty until the first applySkin call, then kept for the life of the process.
    static QString name;
    return name;
}

}  // namespace

// Any number other than 1 to 3, including 0 and negatives, gives a default-constructed QColor,
// which isValid reports as false and applySkin treats as switching off.
QColor skinFrameColour(int scheme) {
    switch (scheme) {
        case 1:
            return QColor(123, 158, 189);
        case 2:
            return QColor(164, 185, 127);
        case 3:
            return QColor(198, 197, 215);
        default:
            return {};
    }
}

// Example: applySkin(2) records the current style and installs the skin. applySkin(3) replaces it
// with a new proxy. applySkin(0) sees the skin's object name and recreates the recorded style.
// QApplication deletes the style it replaces.
void applySkin(int scheme) {
    // When the current style is already a skin, or there is none, Fusion is recorded instead, so
    // switching off never brings a skin back.
    if (plainStyleName().isEmpty()) {
        const QStyle* current = QApplication::style();
        plainStyleName() = current && current->objectName() != QStringLiteral("xp-skin")
                               ? current->name()
                               : QStringLiteral("Fusion");
    }
    const QColor frame = skinFrameColour(scheme);
    // Switching off replaces the style only while the skin is on, so repeated calls with an
    // invalid scheme change nothing.
    if (!frame.isValid()) {
        if (QApplication::style()->objectName() == QStringLiteral("xp-skin")) {
            QApplication::setStyle(QStyleFactory::create(plainStyleName()));
        }
        return;
    }
    // Fusion underneath: it draws everything the skin leaves alone in a neutral way.
    QApplication::setStyle(new XpStyle(QStyleFactory::create(QStringLiteral("Fusion")), frame));
}

}  // namespace ui
