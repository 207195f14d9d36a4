#pragma once

// A framed area: a background of one palette role behind the content, clipped to a rectangle with
// rounded corners, with padding around the content.

#include <QPalette>
#include <QWidget>

class QLayout;

namespace nmt::ui {

class RoundedBox : public QWidget {
    Q_OBJECT

public:
    RoundedBox(QPalette::ColorRole background, int padding, QWidget* parent = nullptr);

    // Places `content` inside the padding; the box takes ownership.
    void setContent(QLayout* content);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    const QPalette::ColorRole background_;
    const int padding_;
};

}  // namespace nmt::ui
