<?xml version="1.0" encoding="UTF-8"?>
<tileset version="1.8" name="sky" tilewidth="16" tileheight="16" tilecount="240" columns="20">
 <properties>
  <property name="Name" value="sky.dat"/>
 </properties>
 <image source="demo_sky.png" width="320" height="192"/>
</tileset>
