/*
 * Adds desktop behaviour from outside the control classes, through dynamic properties on their Qt
 * objects, a style proxy, one shared wheel record and the application's focus signal. The
 * properties only carry a request; the controls that read them do the drawing.
 */
#include "platform/framework/DesktopHabits.h"

#include "platform/framework/Control.h"
#include "platform/framework/Invoke.h"
#include "platform/framework/MenuBar.h"
#include "platform/framework/MenuItem.h"
#include "platform/framework/SharedStyle.h"
#include "platform/framework/widgets/Label.h"
#include "platform/framework/widgets/TextField.h"

#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QProxyStyle>
#include <QWidget>

namespace fw {

namespace {

// Built without a base style, the proxy forwards to the desktop's default one, so only the etching
// hint differs.
class FlatDisabledText : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == QStyle::SH_EtchDisabledText) return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

// Holds its value until the next setCurrentWheel(), so it must be set before a wheel handler reads
// it.
WheelMotion gWheel;

}  // namespace

void setAccessKey(MenuItem& title, QChar key) {
  // An invalid QVariant removes a dynamic property, so a null key takes the mark away.
  title.action()->setProperty("fwAccessKey", key.isNull() ? QVariant() : QVariant(QString(key)));
  title.setText(title.Text());  // shown anew
}

bool openFirstMenu(MenuBar& bar) {
  QMenuBar* q = bar.qtMenuBar();
  if (q == nullptr || !q->isVisible() || !bar.Enabled()) return false;
  const QList<QAction*> titles = q->actions();
  for (QAction* title : titles) {
    // A title without a menu is passed over, as there would be nothing to open.
    if (title->isVisible() && title->isEnabled() && title->menu() != nullptr) {
      q->setActiveAction(title);
      return true;
    }
  }
  return false;
}

QStyle* menuStyle() { return sharedStyle<FlatDisabledText>(); }

WheelMotion currentWheel() { return gWheel; }
void setCurrentWheel(const WheelMotion& motion) { gWheel = motion; }

void followFocusInto(Control& container, std::function<void(const QRect&)> entered) {
  QWidget* self = container.widget();
  if (self == nullptr || qApp == nullptr) return;
  // Gone with the container's widget.
  QObject::connect(qApp, &QApplication::focusChanged, self,
                   [self, entered = std::move(entered)](QWidget*, QWidget* now) {
                     // Null means no widget of the program has the focus now. The container itself
                     // is not reported, and mapTo() below needs it to be an ancestor.
                     if (now == nullptr || now == self || !self->isAncestorOf(now)) return;
                     const QRect r(now->mapTo(self, QPoint(0, 0)), now->size());
                     // Borrows r and entered by reference, so the call must finish before this
                     // slot returns.
                     fw::invoke([&] { entered(r); });
                   });
}

// The label and the field read these properties of their widgets, and look anew when
// they change.
void setLink(Label& label, bool link) {
  // Without a widget the request is dropped, not remembered for later.
  if (QWidget* w = label.widget()) w->setProperty("fwLink", link);
}

void setShrinkToFit(TextField& field, bool shrink) {
  if (QWidget* w = field.widget()) w->setProperty("fwShrinkToFit", shrink);
}

}  // namespace fw
