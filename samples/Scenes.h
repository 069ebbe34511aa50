#pragma once
// The example pictures: a few scenes of different sizes and proportions, some with transparency,
// so that both a left-and-right and an up-and-down join show something worth seeing.
#include <QImage>
#include <QString>
#include <QStringList>

QStringList sceneNames();
// A null image for a name that is not a scene.
QImage paintScene(const QString &name);
