#include "platform/framework/Control.h"

#include "platform/framework/Invoke.h"
#include "platform/framework/MenuItem.h"
#include "platform/framework/Window.h"

#include <QAbstractScrollArea>
#include <QContextMenuEvent>
#include <QEvent>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace fw {

namespace {
const char* const kControlProperty = "fwControl";

QWidget* viewportOf(QWidget* w) {
  auto* area = qobject_cast<QAbstractScrollArea*>(w);
  return area != nullptr ? area->viewport() : nullptr;
}
}  // namespace

QRect anchoredBounds(const QRect& bounds, const Anchors& locks, QSize oldSize, QSize newSize) {
  const int dw = newSize.width() - oldSize.width();
  const int dh = newSize.height() - oldSize.height();
  QRect r = bounds;
  if (locks.right) {
    if (locks.left) {
      r.setWidth(std::max(0, r.width() + dw));
    } else {
      r.moveLeft(r.left() + dw);
    }
  }
  if (locks.bottom) {
    if (locks.top) {
      r.setHeight(std::max(0, r.height() + dh));
    } else {
      r.moveTop(r.top() + dh);
    }
  }
  return r;
}

// Qt's events of the control's widget that the framework turns into its own.
class Control::Hooks : public QObject {
 public:
  explicit Hooks(Control& owner) : mOwner(owner) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // A scrolling control (a list, a text area) gets the right click at its
    // viewport inside: the point is turned into the control's coordinates.
    if (event->type() == QEvent::ContextMenu && mOwner.widget() != nullptr &&
        (watched == mOwner.widget() || watched == viewportOf(mOwner.widget()))) {
      const QPoint p = static_cast<QWidget*>(watched)->mapTo(
          mOwner.widget(), static_cast<QContextMenuEvent*>(event)->pos());
      if (static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Mouse) {
        // A right press asks for the menu while Qt still handles the press: a
        // menu run inside it takes the press's release, and the next menu
        // then closes at once. The menu comes once the press is handled.
        QPointer<QWidget> alive = mOwner.widget();
        Control* owner = &mOwner;
        QTimer::singleShot(0, mOwner.widget(), [alive, owner, p] {
          if (alive) owner->ShowContextualMenu(p.x(), p.y());
        });
        return true;
      }
      if (mOwner.ShowContextualMenu(p.x(), p.y())) {
        return true;
      }
    }
    return false;
  }

 private:
  Control& mOwner;
};

Control::Control(fw::Window& host, QWidget* widget) : mWidget(widget), mWindow(&host) {
  attach(host.contentWidget());
  host.addControl(this);
}

Control::Control(Control& host, QWidget* widget)
    : mWidget(widget), mWindow(host.mWindow), mParent(&host) {
  attach(host.widget());
  host.mChildren.push_back(this);
}

void Control::attach(QWidget* hostWidget) {
  mWidget->setParent(hostWidget);
  mWidget->setVisible(true);
  mWidget->setProperty(kControlProperty, QVariant::fromValue(reinterpret_cast<quintptr>(this)));
  mHooks = std::make_unique<Hooks>(*this);
  mWidget->installEventFilter(mHooks.get());
  if (QWidget* viewport = viewportOf(mWidget)) viewport->installEventFilter(mHooks.get());
}

Control::~Control() {
  if (mParent) {
    auto& siblings = mParent->mChildren;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  } else if (mWindow) {
    mWindow->removeControl(this);
  }
  if (mWidget) {
    mWidget->removeEventFilter(mHooks.get());
    if (QWidget* viewport = viewportOf(mWidget)) viewport->removeEventFilter(mHooks.get());
  }
  delete mWidget.data();
}

Control* Control::fromWidget(const QWidget* w) {
  for (; w != nullptr; w = w->parentWidget()) {
    const QVariant v = w->property(kControlProperty);
    if (v.isValid()) return reinterpret_cast<Control*>(v.value<quintptr>());
    if (w->isWindow()) break;
  }
  return nullptr;
}

namespace {
// The position of `w` within `root` (one of its ancestors), summing the
// positions on the way up; stops at a top-level widget.
QPoint offsetWithin(const QWidget* w, const QWidget* root) {
  QPoint p;
  for (; w != nullptr && w != root && !w->isWindow(); w = w->parentWidget()) p += w->pos();
  return p;
}
}  // namespace

QPoint Control::OffsetInHost() const {
  if (!mWidget) return {};
  const QWidget* hostWidget = mParent ? mParent->widget() : mWindow->contentWidget();
  return offsetWithin(mWidget, hostWidget);
}

QPoint Control::HostOrigin() const {
  QPoint origin;
  for (const Control* h = mParent; h != nullptr && !h->MeasuresMembers(); h = h->mParent) {
    const_cast<Control*>(h)->KeepMembersPlaced();
    origin += h->OffsetInHost();
  }
  return origin;
}

int Control::Left() const {
  if (!mWidget) return 0;
  const QPoint origin = HostOrigin();  // may move the widget first
  return origin.x() + mWidget->x();
}
int Control::Top() const {
  if (!mWidget) return 0;
  const QPoint origin = HostOrigin();
  return origin.y() + mWidget->y();
}
int Control::Width() const { return mWidget ? mWidget->width() : 0; }
QPoint Control::ToScreen(int x, int y) const {
  return mWidget ? mWidget->mapToGlobal(QPoint(x, y)) : QPoint(x, y);
}
int Control::Height() const { return mWidget ? mWidget->height() : 0; }
void Control::setLeft(int x) { setBounds(x, Top(), Width(), Height()); }
void Control::setTop(int y) { setBounds(Left(), y, Width(), Height()); }
void Control::setWidth(int w) { setBounds(Left(), Top(), w, Height()); }
void Control::setHeight(int h) { setBounds(Left(), Top(), Width(), h); }

void Control::setBounds(int x, int y, int w, int h) {
  if (mWidget) {
    const QSize old = mWidget->size();
    const QPoint origin = HostOrigin();
    const QRect bounds(x - origin.x(), y - origin.y(), qMax(0, w), qMax(0, h));
    // A control placed again where it is (a playhead's handle on most clock ticks) is left
    // alone: Qt would still count its parent's covered area afresh for the next repaint.
    // One never placed is placed, so that Qt does not size it by its content when shown.
    if (bounds == mWidget->geometry() && mWidget->testAttribute(Qt::WA_Moved) &&
        mWidget->testAttribute(Qt::WA_Resized)) {
      return;
    }
    mWidget->setGeometry(bounds);
    // An open control's members keep their places by their anchors.
    if (mOpened) applyAnchors(mChildren, old, mWidget->size());
  }
}

bool Control::Enabled() const { return mWidget && mWidget->isEnabled(); }
void Control::setEnabled(bool enabled) {
  if (mWidget) mWidget->setEnabled(enabled);
}

// The control's own visibility, independent of whether its window shows.
bool Control::Visible() const { return mVisible; }
void Control::setVisible(bool visible) {
  mVisible = visible;
  if (mWidget) mWidget->setVisible(visible);
}

double Control::ScaleFactor() const { return mWidget ? mWidget->devicePixelRatioF() : 1.0; }

void Control::setTabStop(bool stop) {
  mTabStop = stop;
  if (mWidget && mWidget->focusPolicy() != Qt::NoFocus) {
    mWidget->setFocusPolicy(stop ? Qt::StrongFocus : Qt::ClickFocus);
  }
}

QString Control::HelpTag() const { return mWidget ? mWidget->toolTip() : QString(); }
void Control::setHelpTag(const QString& text) {
  if (mWidget) mWidget->setToolTip(text);
}

void Control::setUseFocusRing(bool use) {
  mUseFocusRing = use;
  Invalidate();
}

void Control::setMouseCursor(fw::MouseCursor cursor) {
  mCursor = cursor;
  if (!mWidget) return;
  if (cursor == fw::MouseCursor::Standard) {
    mWidget->unsetCursor();
  } else {
    mWidget->setCursor(qtCursor(cursor));
  }
}

void Control::setMouseTransparent(bool transparent) {
  if (mWidget) mWidget->setAttribute(Qt::WA_TransparentForMouseEvents, transparent);
}

void Control::SetFocus() {
  if (mWidget) mWidget->setFocus(Qt::OtherFocusReason);
}
bool Control::HasFocus() const { return mWidget && mWidget->hasFocus(); }
bool Control::IsWindowFocus() const {
  return mWidget && mWidget->window()->focusWidget() == mWidget;
}

void Control::Refresh() {
  if (mWidget) mWidget->repaint();
}
void Control::Invalidate() {
  if (mWidget) mWidget->update();
}

void Control::Open() {
  if (mOpened) {
    return;
  }
  mOpened = true;
  const std::vector<Control*> children = mChildren;
  for (Control* child : children) {
    child->Open();
  }
  applyTabOrder(mChildren);
  fw::invoke([this] { Event_Open(); });
}

void Control::AddMenuHandler(const QString& itemName, std::function<bool()> handler) {
  mMenuHandlers[itemName.toLower()] = std::move(handler);
}

bool Control::HasMenuHandler(const QString& itemName) const {
  const auto it = mMenuHandlers.find(itemName.toLower());
  return it != mMenuHandlers.end() && it->second;
}

bool Control::HandleMenuItem(const QString& itemName) {
  const auto it = mMenuHandlers.find(itemName.toLower());
  return it != mMenuHandlers.end() && it->second && it->second();
}

bool Control::ConstructContextualMenu(MenuItem&, int, int) { return false; }
bool Control::ContextualMenuAction(MenuItem&) { return false; }

bool Control::ShowContextualMenu(int x, int y) {
  MenuItem base;
  bool wanted = false;
  fw::invoke([&] { wanted = ConstructContextualMenu(base, x, y); });
  if (!wanted || base.Count() == 0 || !mWidget) {
    return false;
  }
  MenuItem* chosen = base.PopUpAt(mWidget->mapToGlobal(QPoint(x, y)), false);
  if (chosen != nullptr) {
    fw::invoke([&] {
      if (!chosen->Action()) ContextualMenuAction(*chosen);
    });
  }
  return true;
}

void applyAnchors(const std::vector<Control*>& controls, QSize oldSize, QSize newSize) {
  if (!oldSize.isValid() || oldSize == newSize) return;
  for (Control* c : controls) {
    const QRect r = anchoredBounds(QRect(c->Left(), c->Top(), c->Width(), c->Height()),
                                   c->anchors(), oldSize, newSize);
    c->setBounds(r.x(), r.y(), r.width(), r.height());
  }
}

void applyTabOrder(const std::vector<Control*>& controls) {
  // Depth first: the controls by TabIndex, each followed by its own children in their
  // TabIndex order. Only those that Tab stops at join the chain: a container that takes no
  // focus passes straight to its children.
  std::vector<QWidget*> chain;
  const std::function<void(const std::vector<Control*>&)> walk =
      [&](const std::vector<Control*>& level) {
        std::vector<Control*> order(level);
        std::stable_sort(order.begin(), order.end(), [](const Control* a, const Control* b) {
          return a->TabIndex() < b->TabIndex();
        });
        for (Control* c : order) {
          if (c->widget() && (c->widget()->focusPolicy() & Qt::TabFocus)) {
            chain.push_back(c->widget());
          }
          walk(c->Children());
        }
      };
  walk(controls);
  for (size_t i = 1; i < chain.size(); ++i) {
    QWidget::setTabOrder(chain[i - 1], chain[i]);
  }
}

}  // namespace fw
