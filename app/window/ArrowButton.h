#pragma once
#include <QPushButton>

// A push button with a 32 × 32 arrow above its caption. The caption may wrap: in the narrow
// Move Up / Move Down buttons it does not fit beside the arrow, nor on one line at its size.
class ArrowButton final : public QPushButton
{
    Q_OBJECT
public:
    ArrowButton(bool up, const QString &caption, QWidget *parent = nullptr);

    bool pointsUp() const { return m_up; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_up;
};
