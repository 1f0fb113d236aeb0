#include "platform/framework/Window.h"

#include "platform/framework/DragItem.h"
#include "platform/framework/FileType.h"
#include "platform/framework/Invoke.h"

#include <QCloseEvent>
#include <QEvent>
#include <QWidget>

namespace fw {

// The top-level widget: forwards Qt's window events to the owner.
class Window::Widget : public QWidget {
 public:
  explicit Widget(Window* owner) : mOwner(owner) {}

 protected:
  void closeEvent(QCloseEvent* event) override {
    // The close box: close the framework's way (the owner hides and deletes).
    event->ignore();
    mOwner->Close();
  }
  void changeEvent(QEvent* event) override {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && mOwner->mOpened && !mOwner->mClosed) {
      if (isActiveWindow()) {
        fw::invoke([this] { mOwner->Event_Activate(); });
      } else {
        fw::invoke([this] { mOwner->Event_Deactivate(); });
      }
    }
  }
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    if (mOwner->mOpened && !mOwner->mClosed) {
      fw::invoke([this] { mOwner->Event_Resized(); });
    }
  }

 private:
  Window* mOwner;
};

Window::Window() : mWidget(std::make_unique<Widget>(this)) { mWidget->setAttribute(Qt::WA_DeleteOnClose, false); }

Window::~Window() = default;

void Window::Open() {
  if (mOpened) {
    return;
  }
  mOpened = true;
  fw::invoke([this] { Event_Open(); });
}

void Window::Show() {
  if (mClosed) {
    return;
  }
  mWidget->show();
  mWidget->raise();
  mWidget->activateWindow();
}

void Window::Hide() { mWidget->hide(); }

void Window::Close() {
  if (mClosed) {
    return;
  }
  mClosed = true;
  fw::invoke([this] { Event_Close(); });
  mWidget->hide();
  if (mOnClosed) {
    auto onClosed = std::move(mOnClosed);
    onClosed();
  }
  deleteLater();
}

bool Window::Visible() const { return mWidget->isVisible(); }

int Window::Left() const { return mWidget->geometry().x(); }
int Window::Top() const { return mWidget->geometry().y(); }
int Window::Width() const { return mWidget->width(); }
int Window::Height() const { return mWidget->height(); }
void Window::setLeft(int x) { mWidget->move(x, Top()); }
void Window::setTop(int y) { mWidget->move(Left(), y); }
void Window::setWidth(int w) { mWidget->resize(w, Height()); }
void Window::setHeight(int h) { mWidget->resize(Width(), h); }
void Window::setBounds(int x, int y, int w, int h) { mWidget->setGeometry(x, y, w, h); }
QString Window::Title() const { return mWidget->windowTitle(); }
void Window::setTitle(const QString& title) { mWidget->setWindowTitle(title); }
double Window::ScaleFactor() const { return mWidget->devicePixelRatioF(); }

void Window::Refresh() { mWidget->repaint(); }
void Window::Invalidate() { mWidget->update(); }

DropAcceptance& Window::dropAcceptance() {
  return DropTarget::ensure(mDropTarget, mWidget.get(),
                            [this](DragItem& item, int action) { Event_DropObject(item, action); });
}

void Window::AcceptFileDrop(std::shared_ptr<FileType> type) { dropAcceptance().fileTypes.push_back(std::move(type)); }
void Window::AcceptRawDataDrop(const QString& type) { dropAcceptance().rawTypes << type; }
void Window::AcceptTextDrop() { dropAcceptance().text = true; }

}  // namespace fw
