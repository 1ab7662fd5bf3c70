#pragma once

#include <QList>
#include <QWidget>

class QBoxLayout;

// Controls in equal shares of a row, laid one below the other instead once any of them would
// not fit its share whole (the larger UI scales on a narrow phone): a caption is never cut.
class FitRow : public QWidget {
public:
    explicit FitRow(QWidget *parent = nullptr);

    void add(QWidget *widget);
    // Takes every control out and frees it.
    void clear();
    bool stacked() const;
    int count() const { return int(widgets_.size()); }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fit();

    QBoxLayout *layout_;
    QList<QWidget *> widgets_;
};
