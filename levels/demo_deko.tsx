<?xml version="1.0" encoding="UTF-8"?>
<tileset version="1.8" name="deko" tilewidth="16" tileheight="16" tilecount="240" columns="20">
 <properties>
  <property name="Name" value="deko.dat"/>
 </properties>
 <image source="demo_deko.png" width="320" height="192"/>
</tileset>
