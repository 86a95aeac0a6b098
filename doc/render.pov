// A scene for POV-Ray 3.7 that shows the object of a zerb scene file: it brings the
// camera and the light, and reads scene.pov in the language that file is written in.
#version 1.0

#include "scene.pov"

camera {
   location <0, 4.5, -8.5>
   look_at  <0, 0.25, 0>
}

light_source { <-20, 30, -25> color red 1 green 1 blue 1 }
light_source { <25, 10, -15> color red 0.35 green 0.35 blue 0.4 }

background { color red 0.12 green 0.16 blue 0.22 }

object { YourThing }
