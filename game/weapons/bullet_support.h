// What the bullets of the players' guns and of the shooting turret share:
// the hit of an enemy or of an exploding zombie's hit box, which marks the
// hit and then runs the bullet's own damage (its user event 0), and the
// drawing of the first sub-image, stretched and turned as the instance.
#pragma once

class CInstance;

// An exploding zombie's body is not hit: only its hit box is.
void Bullet_HitEnemy(CInstance* self, CInstance* other, void (*damage)(CInstance*, CInstance*));
// The hit box stands for its master, the exploding zombie.
void Bullet_HitBox(CInstance* self, CInstance* other, void (*damage)(CInstance*, CInstance*));
void Bullet_Draw(CInstance* self, CInstance* other);
